// The copies that read the native attributes of HFS+ files.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"
#include "vemo_eas.h"
#include "vemo_eas_format.h"
#include "vlibc_szlist.h"

namespace vemo::ea {
namespace {

// The attribute names of a file; false when they cannot be listed.
bool Names(const char *path, std::vector<std::string> &out)
{
    SzList *list = VLIBCSzListAlloc(1024);
    // The list's address goes to the enumeration, so the list read and freed afterwards is
    // whatever the pointer holds by then. The names are copied into strings before the free, so
    // the result does not depend on the list.
    if (!list) return false;
    bool ok = VEMOEAXattrEnum(path, &list) == 0;
    for (int i = 0; ok && i < list->nItem; ++i) out.emplace_back(VLIBCSzListGet(list, i));
    VLIBCSzListFree(list);
    return ok;
}

// File systems leave the resource fork out of the listing: a copy asks for
// it by name as well. Whether it was listed.
bool AddFork(std::vector<std::string> &names)
{
    // An unlisted fork goes to the end of the names, so the callers reach it after the listed
    // attributes.
    for (const std::string &name : names)
        if (name == VEMO_EA_RESOURCEFORK_NAME) return true;
    names.emplace_back(VEMO_EA_RESOURCEFORK_NAME);
    return false;
}

// The fork that was not listed; -1 when there is none (not a failure).
ssize_t ProbeFork(const char *path, std::vector<char> &buf)
{
    // The first call passes no buffer and only asks for the size. An empty fork (0) is treated
    // like a missing one, so no empty fork is copied.
    ssize_t need = VEMOEAXattrGet(path, VEMO_EA_RESOURCEFORK_NAME, nullptr, 0);
    if (need <= 0) return -1;
    buf.resize(static_cast<size_t>(need));
    return VEMOEAXattrGet(path, VEMO_EA_RESOURCEFORK_NAME, buf.data(), need);
}

// Reads one attribute of the listing; -1 for a failure (counted) and -2 for
// an unlisted fork that is not there.
ssize_t ReadListed(const char *path, const std::string &name, bool forkListed, std::vector<char> &buf)
{
    // Only a fork that was added by name may be missing quietly. A listed one takes the ordinary
    // path below, where a failed read returns -1 and is counted.
    if (!forkListed && name == VEMO_EA_RESOURCEFORK_NAME) {
        ssize_t n = ProbeFork(path, buf);
        return n < 0 ? -2 : n;
    }
    return ReadNativeAttr(path, name.c_str(), buf);
}

}  // namespace

// Reads one attribute into a buffer the caller reuses from one attribute to the next. The return
// value is the length of the data; buf.size() is only capacity, and bytes past that length may
// belong to an earlier attribute.
ssize_t ReadNativeAttr(const char *path, const char *name, std::vector<char> &buf)
{
    if (buf.size() < 1024) buf.resize(1024);
    ssize_t n = VEMOEAXattrGet(path, name, buf.data(), static_cast<ssize_t>(buf.size()));
    if (n >= 0) return n;
    // ERANGE means the value is larger than the buffer, the one failure worth a second attempt
    // with the real size.
    if (errno != ERANGE) {
        VEMO_LOG(VEMO_ERR_FMT "Fail to get EA(%s). %m", VEMO_ERR_ARGS, name);
        return -1;
    }
    ssize_t need = VEMOEAXattrGet(path, name, nullptr, 0);
    if (need >= 0) {
        try {
            // The extra byte keeps the buffer non-empty even if the value has shrunk to nothing
            // since the first read. A value that grows by more than one byte before the next read
            // fails again and returns -1.
            buf.resize(static_cast<size_t>(need) + 1);
        } catch (const std::bad_alloc &) {
            VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
            return -1;
        }
        n = VEMOEAXattrGet(path, name, buf.data(), static_cast<ssize_t>(buf.size()));
    }
    if (need < 0 || n < 0) {
        VEMO_LOG(VEMO_ERR_FMT "Fail to get EA(%s, %s). %m", VEMO_ERR_ARGS, path, name);
        return -1;
    }
    return n;
}

// Returns -1 when the names cannot be listed, otherwise the number of attributes that failed, so 0
// is a full copy. One failure does not stop the rest, and attributes found only on the destination
// are left as they are.
int CopyNativeToNative(const char *src, const char *dst)
{
    std::vector<std::string> names;
    if (!Names(src, names)) return -1;
    bool forkListed = AddFork(names);
    int failed = 0;
    std::vector<char> value(1024);
    for (const std::string &entry : names) {
        const char *name = entry.c_str();
        ssize_t n = ReadListed(src, entry, forkListed, value);
        if (n < 0) {
            // The -2 of an absent fork is skipped without being counted.
            if (n == -1) ++failed;
            continue;
        }
        if (VEMOEAXattrSet(dst, name, value.data(), n, 0) != 0) {
            VEMO_LOG(VEMO_ERR_FMT "Fail to set EA(%s, %s). %m", VEMO_ERR_ARGS, dst, name);
            ++failed;
        }
    }
    return failed;
}

// Splits the attributes over two destination streams: FinderInfo and the resource fork go to one,
// everything else to the other. Returns -1 when the names cannot be listed, otherwise the number
// of failures.
int CopyNativeToStreams(const char *src, const char *dst)
{
    std::vector<std::string> names;
    if (!Names(src, names)) return -1;
    bool forkListed = AddFork(names);
    int failed = 0;
    std::vector<char> value(1024);
    std::string finderInfo, fork;
    bool haveResource = false;
    UniqueFd streamFd;
    EAS_HANDLE *stream = nullptr;
    bool streamFailed = false;
    for (const std::string &entry : names) {
        const char *name = entry.c_str();
        ssize_t n = ReadListed(src, entry, forkListed, value);
        if (n < 0) {
            if (n == -1) ++failed;
            continue;
        }
        // FinderInfo and the fork are held until the loop ends, because they share one file whose
        // header records the fork's length.
        if (strcmp(name, VEMO_EA_FINDERINFO_NAME) == 0) {
            finderInfo.assign(value.data(), static_cast<size_t>(n));
            haveResource = true;
            continue;
        }
        if (strcmp(name, VEMO_EA_RESOURCEFORK_NAME) == 0) {
            fork.assign(value.data(), static_cast<size_t>(n));
            haveResource = true;
            continue;
        }
        // A failed open is not tried again, but each attribute it affects still counts: with three
        // ordinary attributes the result is 3, one from the open and two from here.
        if (streamFailed) {
            ++failed;
            continue;
        }
        // Opened at the first ordinary attribute, so a source without any creates no such stream.
        // O_TRUNC drops the old content, which is why this must happen once and before the first
        // write.
        if (!stream) {
            streamFd.reset(EAOpenByKind(VEMO_EA_KIND_STREAM, dst, VEMO_EA_STREAM_NAME, O_RDWR | O_CREAT | O_TRUNC));
            if (streamFd.valid()) stream = VEMOEASOpen(streamFd.get(), EAS_LOCK_WRITE);
            if (!stream) {
                VEMO_SET_ERR(VLIBERR_OPEN);
                VEMO_LOG(VEMO_ERR_FMT "Fail to open eastream(%s). %m", VEMO_ERR_ARGS, dst);
                streamFailed = true;
                ++failed;
                continue;
            }
        }
        if (VEMOEASWrite(stream, name, value.data(), static_cast<uint32_t>(n), 0, 0) < 0) {
            VEMO_SET_ERR(VLIBERR_WRITE);
            VEMO_LOG(VEMO_ERR_FMT "Fail to write eastream(%s). %m", VEMO_ERR_ARGS, dst);
            ++failed;
        }
    }
    if (stream) {
        VEMOEASFlush(stream);
        VEMOEASClose(stream);
    }
    if (!haveResource) return failed;

    UniqueFd res(EAOpenByKind(VEMO_EA_KIND_STREAM, dst, VEMO_EA_RESOURCE_NAME, O_RDWR | O_CREAT | O_TRUNC));
    if (!res.valid()) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        VEMO_LOG(VEMO_ERR_FMT "Fail to open vemoresource(%s). %m", VEMO_ERR_ARGS, dst);
        return failed + 1;
    }
    // Header of 84 bytes (FinderInfo and the pad zero), then FinderInfo at
    // 50 and the fork at 82.
    unsigned char header[84] = {};
    vemo::eas::Store32(header, EAS_MAGIC);
    vemo::eas::Store32(header + 4, EAS_VERSION);
    memcpy(header + 8, "VEMOTRIX        ", 16);
    // Two entries follow, each with an id, an offset and a length of 4 bytes. The table starts at
    // 26 and takes 2 * 12 bytes, so it ends at 50, where FinderInfo begins.
    vemo::eas::Store16(header + 24, 2);
    vemo::eas::Store32(header + 26, EAS_ENTRY_ID_FINDERINFO);
    vemo::eas::Store32(header + 30, 50);
    vemo::eas::Store32(header + 34, EAS_FINDERINFO_SIZE);
    vemo::eas::Store32(header + 38, EAS_ENTRY_ID_RESOURCE);
    vemo::eas::Store32(header + 42, 82);
    vemo::eas::Store32(header + 46, static_cast<uint32_t>(fork.size()));
    // The header states a fixed length for FinderInfo, so a longer value is cut to it. A shorter
    // one is not padded here: the header's zeros already cover the remainder.
    if (finderInfo.size() > EAS_FINDERINFO_SIZE) finderInfo.resize(EAS_FINDERINFO_SIZE);
    // The header must go first, as its zeros reach over the places of the other two. A fork of 5
    // bytes then overwrites the pad at 82 and 83 and ends the file at 87 bytes. The first failed
    // write skips the others, and all three count as one failure.
    bool ok = vemo::PwriteFull(res.get(), header, sizeof header, 0) &&
              vemo::PwriteFull(res.get(), finderInfo.data(), finderInfo.size(), 50) &&
              vemo::PwriteFull(res.get(), fork.data(), fork.size(), 82);
    if (!ok) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        ++failed;
    }
    return failed;
}

}  // namespace vemo::ea
