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

// Base64 of the bytes, whole.
bool Encode(const unsigned char *bytes, size_t n, std::string &out)
{
    std::vector<char> text(Base64Size(n), '\0');
    if (!VEMOEncodingBase64Encode(bytes, n, text.data(), text.size(), 0, 0)) return false;
    out.assign(text.data());
    return out.size() == Base64Size(n) - 1;
}

// The bytes of a complete base64 text.
bool Decode(const std::string &text, std::vector<unsigned char> &bytes)
{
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
    out.resize(n);
    return true;
}

bool PrintableUtf8(const std::vector<unsigned char> &s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            i++;
            continue;
        }
        size_t more = c >= 0xc2 && c <= 0xdf ? 1 : c >= 0xe0 && c <= 0xef ? 2 : c >= 0xf0 && c <= 0xf4 ? 3 : 0;
        if (!more || i + more >= s.size()) return false;
        for (size_t k = 1; k <= more; k++)
            if ((s[i + k] & 0xc0) != 0x80) return false;
        i += more + 1;
    }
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
    if (memchr(plain.data(), 0, plain.size())) {
        LogCannotConvert(pos, szKey, szFile);
        return false;
    }
    return ScrambleClear(std::string(plain.begin(), plain.end()), szKey, szFile, current, pos);
}

bool ScrambleClear(const std::string &plain, const char *szKey, const char *szFile, std::string &scrambled,
                   const SourcePos &pos)
{
    if (memchr(plain.data(), 0, plain.size())) {
        LogCannotConvert(pos, szKey, szFile);
        return false;
    }
    std::vector<char> out(Base64Size(plain.size()), '\0');
    if (!VLIBCryptSzEncrypt(plain.c_str(), out.data(), out.size())) {
        LogAt(pos, "VLIBCryptSzEncrypt failed");
        return false;
    }
    scrambled.assign(out.data());
    return true;
}

bool LooksScrambled(const std::string &text)
{
    if (text.empty() || text.size() % 4) return false;
    std::vector<unsigned char> decoded, plain;
    if (!Decode(text, decoded) || decoded.empty()) return false;
    std::string again;
    if (!Encode(decoded.data(), decoded.size(), again) || again != text) return false;
    if (!Scramble(decoded.data(), decoded.size(), plain)) return false;
    return PrintableUtf8(plain);
}

}  // namespace vemo::migrate
