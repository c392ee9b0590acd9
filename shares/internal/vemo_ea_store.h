// Helpers of the attribute store's operations.
#ifndef VEMO_EA_STORE_H
#define VEMO_EA_STORE_H

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vemo::ea {

// Longest path the store forms, its terminating NUL included.
inline constexpr size_t kPathMax = 4096;

// The path less one trailing '/'.
inline std::string DropSlash(const char *path)
{
    std::string s(path);
    if (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// The directory part (up to and including the last '/', "" without one).
inline std::string DirPart(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The base name (after the last '/', or the whole path).
inline std::string BasePart(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies `s` into the caller's buffer, which the caller checked is large
// enough.
void CopyOut(const std::string &s, char *buf);

// The effective user is root while the object lives (when it was not
// already). Ok() is false when root could not be assumed.
class RootScope {
public:
    RootScope();
    ~RootScope();
    RootScope(const RootScope &) = delete;
    RootScope &operator=(const RootScope &) = delete;
    bool Ok() const { return ok_; }

private:
    uid_t saved_ = 0;
    bool switched_ = false;
    bool ok_ = true;
};

// While a file's resource fork is reached through the HFS+ fork view the
// file carries its owner's execute bit: a file without it gets the bit, as
// root, for the life of the object; mode and effective user are put back
// after (errno kept).
class ForkModeScope {
public:
    ForkModeScope(const char *path, mode_t mode);
    ~ForkModeScope();
    ForkModeScope(const ForkModeScope &) = delete;
    ForkModeScope &operator=(const ForkModeScope &) = delete;

private:
    const char *path_;
    mode_t mode_;
    bool chmodded_ = false;
    bool switched_ = false;
    uid_t saved_ = 0;
};

// Makes one store directory (mode 0777, the store's ACL, the Finder's
// invisible flag on HFS+); an existing real directory counts as made.
// 0, or -1 with the error state set.
int MakeStoreDir(const std::string &dir);

// While set, the removal of a store's streams keeps the attribute stream.
extern bool g_keepEAStream;

// Sends the index notices of a change: the media index's event and then
// the file index's, each unless its flag (pNotice[1], pNotice[0]) is not 1.
void SendIndexNotices(const int *pNotice, int mediaEvent, int findexEvent, const char *szPath, const char *szPath2);

// Whether lstat finds the path (anything, a dangling link too).
bool LExists(const std::string &path);

// Reads a native attribute (HFS+) into `buf`, grown as needed; the
// length, or -1 (logged, the error state set).
ssize_t ReadNativeAttr(const char *path, const char *name, std::vector<char> &buf);

// Copies every native attribute of `src` to `dst` (both on HFS+). The
// number of attributes that failed, or -1 when they cannot be listed.
int CopyNativeToNative(const char *src, const char *dst);

// Writes the native attributes of `src` (HFS+) into the streams of `dst`:
// FinderInfo and fork into a two-entry resource stream, the others into
// the attribute stream. The number of failures, or -1 when the attributes
// cannot be listed.
int CopyNativeToStreams(const char *src, const char *dst);

// What a caller of the attribute copy knows already about one file.
struct CopyHints {
    // The source's folder holds no store ("@eaDir") and the file no "._"
    // companion: between kinds that keep the store there, nothing of it
    // needs to be looked up.
    bool noStore = false;
    // The destination, open: its archive attribute is set through it.
    int dstFd = -1;
};

// The work of VEMOEACopy (vemo_copy.h) with what the caller knows; kinds
// as there (-1 finds out). 0, or -1.
int CopyStore(const char *szSrc, const char *szDst, int blMove, int blEaDir, int srcFsType, int dstFsType,
              int blFindexNotice, int blMediaNotice, const CopyHints &hints);

}  // namespace vemo::ea

#endif
