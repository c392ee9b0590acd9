// EAPath: the path of a stream file or of a file in the per-file directory.
#include <errno.h>
#include <string.h>

#include "private/vemo_guarded.h"
#include "vemo_ea.h"
#include "vemo_ea_store.h"

namespace {

// The limit of base names in stream files, set on first use.
int g_nameMax = 0;

constexpr char kAlphabet[] = "1234567890abcdefghijklmnopqrstuvwxyz-_=+';[]{}~`.!@#$%^&*() ";
static_assert(sizeof(kAlphabet) - 1 == 60);

// A base name longer than the limit becomes exactly `limit` bytes: its head,
// one character picked by the sum of its tail's bytes, and its extension.
std::string Shorten(const std::string &base, size_t limit)
{
    int sum = 0;
    for (size_t i = limit - 1; i < base.size(); ++i) sum += static_cast<signed char>(base[i]);
    int pick = sum % 60;
    if (pick < 0) pick += 60;
    std::string ext;
    for (size_t i = base.size(); i-- > base.size() - 6;)
        if (base[i] == '.') {
            ext = base.substr(i);
            break;
        }
    return base.substr(0, limit - 1 - ext.size()) + kAlphabet[pick] + ext;
}

}  // namespace

extern "C" int EAPath(int kind, const char *szPath, const char *szStream, char *szBuf, int cbBuf)
try {
    if (!szStream || !szPath || !*szPath || !szBuf) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (g_nameMax == 0) g_nameMax = VEMO_EA_NAME_MAX;
    std::string copy = vemo::ea::DropSlash(szPath);
    long long need = static_cast<long long>(copy.size() + strlen(szStream)) + 9;
    if (need > static_cast<long long>(vemo::ea::kPathMax) || need > cbBuf) {
        VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::string base = vemo::ea::BasePart(copy);
    if (kind != VEMO_EA_KIND_DIR && base.size() > static_cast<size_t>(g_nameMax)) {
        base = Shorten(base, static_cast<size_t>(g_nameMax));
        copy = vemo::ea::DirPart(copy) + base;
    }
    char dir[vemo::ea::kPathMax];
    if (VEMOEADirPath(kind, copy.c_str(), dir, sizeof dir) != 0) return -1;
    std::string out = std::string(dir) + "/";
    if (kind != VEMO_EA_KIND_DIR) out += base + "@";
    out += szStream;
    vemo::ea::CopyOut(out, szBuf);
    return 0;
}
VEMO_GUARD_END(-1)
