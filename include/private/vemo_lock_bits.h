// Holds lock bits of the box's lock file (VLIBCFileLock) for a scope.
#ifndef VEMO_PRIVATE_LOCK_BITS_H
#define VEMO_PRIVATE_LOCK_BITS_H

#include "vlibc_lock.h"

namespace vemo {

// Takes `bits` in `mode` (FILE_LOCK_SHARED or FILE_LOCK_EXCLUSIVE), waiting
// up to `timeout` seconds; held() tells whether they were taken. They are
// released by Release(), which answers as VLIBCFileUnlock, or at the end of
// the scope, whichever comes first.
class LockBits {
public:
    LockBits(int bits, int mode, int timeout) : bits_(bits), held_(VLIBCFileLock(bits | mode, timeout) == 0) {}
    ~LockBits() { Release(); }
    LockBits(const LockBits &) = delete;
    LockBits &operator=(const LockBits &) = delete;

    bool held() const { return held_; }
    int Release()
    {
        if (!held_) return 0;
        held_ = false;
        return VLIBCFileUnlock(bits_);
    }

private:
    int bits_;
    bool held_;
};

}  // namespace vemo

#endif
