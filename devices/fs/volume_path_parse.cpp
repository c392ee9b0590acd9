// volume_path_parse: the volume root of a path and its kind.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string_view>

#include "private/vemo_log.h"
#include "vemo_volume.h"

namespace {

// Reads a run of decimal digits (at most nine) at the front of `s`.
bool TakeNumber(std::string_view &s, int *out)
{
    // Nine digits always fit an int. A tenth makes the call fail rather than leave a digit behind,
    // and on failure neither s nor out changes.
    size_t n = 0;
    int v = 0;
    while (n < s.size() && n < 9 && s[n] >= '0' && s[n] <= '9') v = v * 10 + (s[n++] - '0');
    if (n == 0 || (n < s.size() && s[n] >= '0' && s[n] <= '9')) return false;
    s.remove_prefix(n);
    *out = v;
    return true;
}

// Consumes the prefix only on a full match, so callers can try another form on the same view.
bool TakePrefix(std::string_view &s, std::string_view prefix)
{
    if (s.substr(0, prefix.size()) != prefix) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// A number that ends a root component must be followed by '/' or the end:
// /volume1abc is not on /volume1.
bool AtComponentEnd(std::string_view s) { return s.empty() || s.front() == '/'; }

// The second component of an external volume path, up to the next '/'.
std::string_view Component(std::string_view s)
{
    size_t slash = s.find('/');
    return slash == std::string_view::npos ? s : s.substr(0, slash);
}

// The attribute has the compiler check the arguments from the fourth on against the format in the
// third.
bool SetRoot(VOLUME_PATH *out, int type, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

bool SetRoot(VOLUME_PATH *out, int type, const char *fmt, ...)
{
    // Formatted aside first, so a root too long for szRoot leaves the output as it was.
    char root[sizeof out->szRoot];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(root, sizeof root, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= sizeof root) return false;
    // n leaves out the terminating null; the extra byte copies it.
    memcpy(out->szRoot, root, static_cast<size_t>(n) + 1);
    out->volType = type;
    return true;
}

// /volumeN.snap_M, /volumeN, /volumeXN.
bool ParseInternal(std::string_view p, VOLUME_PATH *out)
{
    std::string_view s = p;
    int n = 0, m = 0;
    if (TakePrefix(s, "/volume") && TakeNumber(s, &n)) {
        // Tried on a copy: if no snapshot suffix follows, s still stands right after the volume
        // number. /volume3.snap_2/a gives the root /volume3.snap_2, not /volume3.
        std::string_view snap = s;
        if (TakePrefix(snap, ".snap_") && TakeNumber(snap, &m) && AtComponentEnd(snap))
            return SetRoot(out, VOLUME_TYPE_INTERNAL, "%s%d.snap_%d", "/volume", n, m);
        if (AtComponentEnd(s)) return SetRoot(out, VOLUME_TYPE_INTERNAL, "%s%d", "/volume", n);
    }
    // Starts again from the whole path, since s may have lost /volume.
    s = p;
    if (TakePrefix(s, "/volumeX") && TakeNumber(s, &n) && AtComponentEnd(s))
        return SetRoot(out, VOLUME_TYPE_INTERNAL_X, "%s%d", "/volumeX", n);
    return false;
}

// /volumeUSBN/usbshareA-B, /volumeUSBN/usbshare and the eSATA forms.
bool ParseExternal(std::string_view p, const char *prefix, const char *share, int type, VOLUME_PATH *out)
{
    std::string_view s = p;
    int n = 0, a = 0, b = 0;
    if (!TakePrefix(s, prefix) || !TakeNumber(s, &n) || !TakePrefix(s, "/")) return false;
    std::string_view t = s;
    if (TakePrefix(t, share) && TakeNumber(t, &a) && TakePrefix(t, "-") && TakeNumber(t, &b) && AtComponentEnd(t))
        return SetRoot(out, type, "%s%d/%s%d-%d", prefix, n, share, a, b);
    // Without numbers the component must equal the share name exactly, so usbshare/x matches and
    // usbshare1 does not.
    if (Component(s) == share) return SetRoot(out, type, "%s%d/%s", prefix, n, share);
    return false;
}

// /volumeSATA/satashareA-B and /volumeSATA/satashare (whole-disk eSATA).
bool ParseSataWhole(std::string_view p, VOLUME_PATH *out)
{
    std::string_view s = p;
    if (!TakePrefix(s, "/volumeSATA/satashare")) return false;
    int a = 0, b = 0;
    std::string_view t = s;
    if (TakeNumber(t, &a) && TakePrefix(t, "-") && TakeNumber(t, &b) && AtComponentEnd(t))
        return SetRoot(out, VOLUME_TYPE_SATA, "%s/%s%d-%d", "/volumeSATA", "satashare", a, b);
    return SetRoot(out, VOLUME_TYPE_SATA, "%s/%s", "/volumeSATA", "satashare");
}

}  // namespace

// Tries the forms in turn and keeps the first that fits. /volumeUSB1 is no internal volume, as a
// digit must follow /volume; a /volumeSATA path without a number fails ParseExternal and reaches
// ParseSataWhole. When nothing fits, -1 comes back with no error set here and pVolPath unchanged.
extern "C" int volume_path_parse(const char *szPath, VOLUME_PATH *pVolPath)
{
    if (!szPath || !pVolPath) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string_view p(szPath);
    if (ParseInternal(p, pVolPath) || ParseExternal(p, "/volumeUSB", "usbshare", VOLUME_TYPE_USB, pVolPath) ||
        ParseExternal(p, "/volumeSATA", "satashare", VOLUME_TYPE_SATA, pVolPath) || ParseSataWhole(p, pVolPath))
        return 0;
    return -1;
}
