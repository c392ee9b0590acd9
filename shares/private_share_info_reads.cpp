// The settings keys read once per run of share changes
// (vemo_share_info_reads.h).
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_share_info_reads.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace vemo {
namespace {

// What tells a file at a path from the one read before.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {}, ctime = {};
    bool operator==(const Identity &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The folders of the files read, each opened once per run.
std::map<std::string, vemo::UniqueFd> *g_dirs = nullptr;

bool IdentityOf(const char *szFile, Identity *pId)
{
    const char *slash = std::strrchr(szFile, '/');
    if (!slash || slash == szFile || !slash[1]) return false;
    const std::string dir(szFile, static_cast<size_t>(slash - szFile));
    auto it = g_dirs->find(dir);
    if (it == g_dirs->end()) it = g_dirs->emplace(dir, vemo::DirOpenNoFollow(dir.c_str())).first;
    struct stat st;
    if (!it->second.valid() || fstatat(it->second.get(), slash + 1, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    pId->dev = st.st_dev;
    pId->ino = st.st_ino;
    pId->size = st.st_size;
    pId->mtime = st.st_mtim;
    pId->ctime = st.st_ctim;
    return true;
}

// One read: the file it was made on, the result, the value and the error
// state it left.
struct Read {
    Identity id;
    int ret = 0;
    std::string value;
    int code = 0, line = 0;
    const char *file = nullptr;
};

using Key = std::tuple<std::string, std::string, size_t>;

int g_depth = 0;
std::map<Key, Read> *g_reads = nullptr;

}  // namespace

ShareInfoReadsOnce::ShareInfoReadsOnce() : outer_(0 == g_depth++)
{
    if (outer_) {
        g_reads = new std::map<Key, Read>;
        g_dirs = new std::map<std::string, vemo::UniqueFd>;
    }
}

ShareInfoReadsOnce::~ShareInfoReadsOnce()
{
    --g_depth;
    if (outer_) {
        delete g_reads;
        g_reads = nullptr;
        delete g_dirs;
        g_dirs = nullptr;
    }
}

int ShareInfoKeyGet(const char *szFile, const char *szKey, char *szValue, size_t cbValue)
{
    Identity id;
    if (!g_reads || !szFile || !szKey || !szValue || !IdentityOf(szFile, &id))
        return VLIBCFileGetKeyValue(szFile, szKey, szValue, cbValue, 0);
    Key key(szFile, szKey, cbValue);
    auto it = g_reads->find(key);
    if (it != g_reads->end() && it->second.id == id) {
        const Read &r = it->second;
        if (r.ret > 0) std::memcpy(szValue, r.value.data(), r.value.size());
        VLIBCErrorStateSet(r.code, r.file, r.line);
        return r.ret;
    }
    const int ret = VLIBCFileGetKeyValue(szFile, szKey, szValue, cbValue, 0);
    // A failed read is not kept: the next one tries the file again. So is
    // a read of a file that changed under it.
    Identity after;
    if (ret < 0 && VLIBCErrorStateCode() != VLIBERR_BUFFER_TOO_SMALL) return ret;
    if (!IdentityOf(szFile, &after) || !(after == id)) return ret;
    Read &r = (*g_reads)[key];
    r.id = id;
    r.ret = ret;
    r.value = ret > 0 ? std::string(szValue, static_cast<size_t>(ret)) : std::string();
    r.code = VLIBCErrorStateCode();
    r.line = VLIBCErrorStateLine();
    r.file = VLIBCErrorStateFile();
    return ret;
}

int ShareInfoSupportCheck(const char *szKey)
{
    if (!g_reads) return VLIBCConfSupportCheck(szKey);
    if (!szKey) return 0;
    // As VLIBCConfSupportCheck reads it: a value longer than four
    // characters reads as missing.
    char szValue[5];
    const int r = ShareInfoKeyGet(VLIBC_INFO_DEFAULTS_CONF, szKey, szValue, sizeof szValue);
    if (r < 1) return 0;
    return strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}

int ShareInfoMaxDisksGet()
{
    if (!g_reads) return VLIBCConfMaxDisksGet();
    // As VLIBCConfMaxDisksGet reads it.
    char szValue[64];
    if (ShareInfoKeyGet(VLIBC_INFO_DEFAULTS_CONF, "maxdisks", szValue, sizeof szValue) > 0)
        return LeadingDecimalOr0(szValue);
    VEMO_LOG("Failed to VLIBCFileGetKeyValue(%s,%s)", VLIBC_INFO_DEFAULTS_CONF, "maxdisks");
    return 0;
}

}  // namespace vemo
