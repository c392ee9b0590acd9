// The conversions between the stored forms of passwords used by the
// migration steps. Every length is explicit: nothing stops at a NUL byte
// and nothing is cut.
#include <stdio.h>
#include <string.h>
#include <syslog.h>

#include <vector>

#include "updater/migration/migrate_helpers.h"
#include "vlibc_encoding.h"

namespace vemo::migrate {

namespace {

// Turns stored passwords into the current scrambled form. RescrambleOld takes an old value through
// base64 decoding and VEMOBufCrypt to clear text, then hands it to ScrambleClear, which a caller
// holding clear text can enter directly. Both return false on failure, after logging one line at
// the caller's position, and leave the output string as it was.
void LogAt(const SourcePos &pos, const std::string &text)
{
    syslog(LOG_ERR, "%s:%d %s", pos.file, pos.line, text.c_str());
}

void LogCannotConvert(const SourcePos &pos, const char *szKey, const char *szFile)
{
    char line[512];
    snprintf(line, sizeof line, MIGRATE_LOG_CANNOT_CONVERT, szKey, szFile);
    LogAt(pos, line);
}

// The bytes of a complete base64 text.
bool Decode(const std::string &text, std::vector<unsigned char> &bytes)
{
    // The buffer is never empty, even for an empty text. cb carries its capacity into the call and
    // the decoded length out of it.
    bytes.assign(text.size() + 1, 0);
    size_t cb = bytes.size();
    if (!VEMOEncodingBase64Decode(text.data(), text.size(), bytes.data(), &cb)) return false;
    bytes.resize(cb);
    return true;
}

bool Scramble(const unsigned char *in, size_t n, std::vector<unsigned char> &out)
{
    out.assign(n + 1, 0);
    size_t cb = out.size();
    if (VEMOBufCrypt(in, n, out.data(), &cb) != 0) return false;
    // The result has exactly as many bytes as the input, whatever cb holds by now.
    out.resize(n);
    return true;
}

}  // namespace

bool RescrambleOld(const std::string &stored, const char *szKey, const char *szFile, std::string &current,
                   const SourcePos &pos)
{
    std::vector<unsigned char> decoded;
    if (!Decode(stored, decoded)) {
        LogAt(pos, "VEMOEncodingBase64Decode failed");
        return false;
    }
    std::vector<unsigned char> plain;
    if (!Scramble(decoded.data(), decoded.size(), plain)) {
        LogAt(pos, "VLIBCryptSzEncrypt failed");
        return false;
    }
    // ScrambleClear would refuse a NUL as well; checking here stops before the string is built.
    if (memchr(plain.data(), 0, plain.size())) {
        LogCannotConvert(pos, szKey, szFile);
        return false;
    }
    return ScrambleClear(std::string(plain.begin(), plain.end()), szKey, szFile, current, pos);
}

bool ScrambleClear(const std::string &plain, const char *szKey, const char *szFile, std::string &scrambled,
                   const SourcePos &pos)
{
    // VLIBCryptSzEncrypt takes a C string without a length, so a NUL inside would silently shorten
    // the password.
    if (memchr(plain.data(), 0, plain.size())) {
        LogCannotConvert(pos, szKey, szFile);
        return false;
    }
    std::vector<char> out(Base64Size(plain.size()), '\0');
    if (!VLIBCryptSzEncrypt(plain.c_str(), out.data(), out.size())) {
        LogAt(pos, "VLIBCryptSzEncrypt failed");
        return false;
    }
    // Copies up to the terminator, which leaves the unused tail of the buffer out of the result.
    scrambled.assign(out.data());
    return true;
}

}  // namespace vemo::migrate
