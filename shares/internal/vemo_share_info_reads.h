// The keys a share change reads of the box's settings files
// (/etc/vemoinfo.conf and its defaults). While a run of many changes is
// stored or followed up, or a build of the share database reads smb.conf
// (ShareInfoReadsOnce alive), a key is read from its file once: the next
// read of it gives what that read gave, as long as the file at the path is
// still the one it was read from (the same file, size and times; every
// writer of these files puts a new file in place). Outside such a run every
// read goes to the file.
#ifndef VEMO_SHARE_INFO_READS_H
#define VEMO_SHARE_INFO_READS_H

#include <cstddef>

namespace vemo {

class ShareInfoReadsOnce {
public:
    ShareInfoReadsOnce();
    ~ShareInfoReadsOnce();
    ShareInfoReadsOnce(const ShareInfoReadsOnce &) = delete;
    ShareInfoReadsOnce &operator=(const ShareInfoReadsOnce &) = delete;

private:
    bool outer_;
};

// VLIBCFileGetKeyValue(szFile, szKey, szValue, cbValue, 0), its result and
// error state.
int ShareInfoKeyGet(const char *szFile, const char *szKey, char *szValue, size_t cbValue);

// VLIBCConfSupportCheck(szKey).
int ShareInfoSupportCheck(const char *szKey);

// VLIBCConfMaxDisksGet().
int ShareInfoMaxDisksGet();

}  // namespace vemo

#endif
