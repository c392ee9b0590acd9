// Pass phrases of encrypted shares and the key tools that read key files.
#include <crypt.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_share.h"
#include "vemo_share_enc_steps.h"
#include "vlibc_error.h"
#include "vlibc_file.h"

namespace vemo {
namespace {

constexpr char kSaltConf[] = "/etc.defaults/vemo_scrambler.conf";
// Three characters of "$1$" and eight of salt.
constexpr size_t kSaltLen = 11;

// The cast keeps a byte above 127 from reaching isalnum as a negative value, which is undefined.
bool CryptAlphabet(char c) { return c == '.' || c == '/' || isalnum(static_cast<unsigned char>(c)); }

// The setting may be a bare salt or a whole earlier result, since crypt reads only the "$1$" and
// the salt at its front. ShareKeyHashForm relies on this.
std::optional<std::string> Crypt(const char *szPhrase, const std::string &setting)
{
    struct crypt_data data;
    memset(&data, 0, sizeof data);
    const char *szOut = crypt_r(szPhrase, setting.c_str(), &data);
    // crypt_r reports failure by null or by a string that starts with '*', depending on the
    // library; a result of another method is refused too.
    if (!szOut || szOut[0] == '*' || strncmp(szOut, "$1$", 3) != 0) {
        VEMO_LOG("crypt failed");
        VEMO_SET_ERR(VLIBERR_UNEXPECTED);
        return std::nullopt;
    }
    return std::string(szOut);
}

}  // namespace

std::optional<std::string> ShareKeySalt()
{
    char szSalt[32] = "";
    const int got = VLIBCFileGetKeyValue(kSaltConf, "share_key_salt", szSalt, sizeof szSalt, 0);
    if (got <= 0) {
        // Zero means the key is not in the file. Below zero the error state tells a value too long
        // for the buffer, which is bad data, from a file that could not be read. It is looked at
        // before VEMO_SET_ERR replaces it.
        const int code = got == 0                                            ? VLIBERR_NOT_FOUND
                         : VLIBCErrorStateCode() == VLIBERR_BUFFER_TOO_SMALL ? VLIBERR_BAD_DATA
                                                                             : VLIBERR_OPEN;
        VEMO_LOG("share_key_salt cannot be read from [%s]", kSaltConf);
        VEMO_SET_ERR(code);
        return std::nullopt;
    }
    bool ok = strlen(szSalt) == kSaltLen && strncmp(szSalt, "$1$", 3) == 0;
    // Starts after the prefix and stops at the first bad character: "$1$ab:defgh" has the right
    // length but fails at i = 5, the colon.
    for (size_t i = 3; ok && i < kSaltLen; i++) ok = CryptAlphabet(szSalt[i]);
    if (!ok) {
        VEMO_LOG("share_key_salt in [%s] is not \"$1$\" and 8 crypt characters", kSaltConf);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return std::nullopt;
    }
    return std::string(szSalt);
}

// The same name and salt give the same phrase each time, so it is never stored. A new name or a
// changed salt gives another one, which is why ShareEncKeyRename has to rewrap the key file.
std::optional<std::string> ShareKeyWrapPass(const char *szName)
{
    const auto salt = ShareKeySalt();
    if (!salt) return std::nullopt;
    return Crypt(szName, *salt);
}

std::optional<std::string> ShareKeyHashForm(const char *szPassphrase, const char *szName)
{
    const auto wrap = ShareKeyWrapPass(szName);
    if (!wrap) return std::nullopt;
    return Crypt(szPassphrase, *wrap);
}

std::string ShareKeyDefaultFile(const char *szName) { return std::string(VEMO_SHARE_ENC_KEY_DIR) + "/" + szName; }

std::optional<std::string> ShareKeyUnwrap(const std::string &keyFile, const std::string &wrapPass)
{
    std::string out;
    const std::string input = wrapPass + "\n";
    RunOptions opt;
    opt.output = &out;
    opt.input = &input;
    if (RunCommand({std::string(kEncToolDir) + "/ecryptfs-unwrap-passphrase", keyFile}, opt) < 0) {
        VEMO_LOG("popen failed.");
        return std::nullopt;
    }
    const size_t first = out.find('\n');
    if (first == std::string::npos) return std::nullopt;
    const size_t second = out.find('\n', first + 1);
    if (second == std::string::npos) return std::nullopt;
    // The pass phrase is the second line of the output. With "Passphrase:\nabc\n" first is 11 and
    // second is 15, so 3 characters from position 12 are taken: "abc". Output with fewer than two
    // line ends gives no value.
    return out.substr(first + 1, second - first - 1);
}

bool ShareKeyDirReady(bool logDir)
{
    const int state = VEMOShareCheckFolderState(VEMO_SHARE_ENC_KEY_DIR);
    if (state < 0) return false;
    if (state == 0) {
        // Without -r, rm takes away a file or a link at this name but never a folder with key
        // files in it.
        RunCommand({"/bin/rm", "-f", VEMO_SHARE_ENC_KEY_DIR});
    }
    UniqueFd dir = DirMakePath(VEMO_SHARE_ENC_KEY_DIR, 0700, state != 0);
    if (!dir.valid()) {
        if (state != 0) return true;
        if (logDir) VEMO_LOG("Failed to create encrypt key dir.");
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return false;
    }
    // The mode is set again because the umask can narrow the one given at creation, and a folder
    // that was already there may carry another.
    fchmod(dir.get(), 0700);
    return true;
}

}  // namespace vemo
