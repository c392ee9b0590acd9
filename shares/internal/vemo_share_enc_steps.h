// The steps of an encrypted share's life behind VEMOShareEncryptionAction,
// and what they share: the pass phrases derived from the system salt and
// the runs of the key tools.
#ifndef VEMO_SHARE_ENC_STEPS_H
#define VEMO_SHARE_ENC_STEPS_H

#include <optional>
#include <string>

#include "vemo_share_enc.h"

namespace vemo {

constexpr char kEncToolDir[] = "/usr/vemo/sbin";
constexpr char kExportKeyPrefix[] = "/tmp/.exportkey.";

// The system salt, share_key_salt of /etc.defaults/vemo_scrambler.conf:
// "$1$" and 8 characters of the crypt alphabet. Nothing when it cannot be
// had (0x0900 unreadable, 0x2000 missing, 0x4000 malformed; logged).
std::optional<std::string> ShareKeySalt();
// The wrapping pass phrase of a share name: its MD5 crypt with the salt.
std::optional<std::string> ShareKeyWrapPass(const char *szName);
// The hash form of a pass phrase: its crypt with the name's wrapping pass
// phrase as setting.
std::optional<std::string> ShareKeyHashForm(const char *szPassphrase, const char *szName);
// The default key file of a name.
std::string ShareKeyDefaultFile(const char *szName);

// The unwrapped content of a key file (second output line of the unwrap
// tool); nothing when the tool gave no such line.
std::optional<std::string> ShareKeyUnwrap(const std::string &keyFile, const std::string &wrapPass);

// The key folder, made with mode 0700 when missing. False on failure.
bool ShareKeyDirReady(bool logDir);

// The steps. 0, or -1.
int ShareEncLock(VEMO_SHARE_ENC_REQUEST &req);
int ShareEncUnlock(VEMO_SHARE_ENC_REQUEST &req);
int ShareEncKeyWrite(VEMO_SHARE_ENC_REQUEST &req);
int ShareEncKeyExportSend(VEMO_SHARE_ENC_REQUEST &req);
int ShareEncKeyRename(VEMO_SHARE_ENC_REQUEST &req);
int ShareEncRemove(VEMO_SHARE_ENC_REQUEST &req, bool forDelete);

// The record of a request: the caller's, or read by name (then owned by
// the holder, saved with Save and freed at its end).
class ShareEncRecord {
public:
    explicit ShareEncRecord(VEMO_SHARE_ENC_REQUEST &req);
    ~ShareEncRecord();
    ShareEncRecord(const ShareEncRecord &) = delete;
    ShareEncRecord &operator=(const ShareEncRecord &) = delete;
    VEMOSHARE *get() const { return share_; }
    bool ByName() const { return owned_; }
    // Stores a record read by name; 0, or -1 (logged).
    int Save(const char *szName);

private:
    VEMOSHARE *share_ = nullptr;
    bool owned_ = false;
};

}  // namespace vemo

#endif
