// Holds lock bits of the box's lock file (VLIBCFileLock) for a scope.
#ifndef VEMO_PRIVATE_LOCK_BITS_H
#define VEMO_PRIVATE_LOCK_BITS_H

#include "vlibc_lock.h"

namespace vemo {

// Takes `bits` (and `bits2` of the second lock word) in `mode`
// (FILE_LOCK_SHARED or FILE_LOCK_EXCLUSIVE), waiting up to `timeout`
// seconds; held() tells whether they were taken. They are released by
// Release(), which answers as VLIBCFileUnlock, or at the end of the scope,
// whichever comes first.
class LockBits {
public:
    LockBits(int bits, int mode, int timeout) : LockBits(bits, 0, mode, timeout) {}
    LockBits(int bits, int bits2, int mode, int timeout)
        : bits_(bits),
          bits2_(bits2),
          held_((bits2 ? VLIBCFileLock2(bits | mode, bits2, timeout) : VLIBCFileLock(bits | mode, timeout)) == 0)
    {
    }
    ~LockBits() { Release(); }
    LockBits(const LockBits &) = delete;
    LockBits &operator=(const LockBits &) = delete;

    bool held() const { return held_; }
    int Release()
    {
        if (!held_) return 0;
        held_ = false;
        return bits2_ ? VLIBCFileUnlock2(bits_, bits2_) : VLIBCFileUnlock(bits_);
    }

private:
    int bits_;
    int bits2_;
    bool held_;
};

}  // namespace vemo

#endif
