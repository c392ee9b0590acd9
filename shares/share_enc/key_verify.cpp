// KeyVerify: a pass phrase against an encrypted share's key file.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_share_enc.h"
#include "vemo_share_enc_steps.h"
#include "vlibc_error.h"

namespace {

// True when the folder is missing or holds nothing.
bool EmptyOrMissing(const char *szPath)
{
    vemo::UniqueFd dir = vemo::DirOpenNoFollow(szPath);
    DIR *pDir = dir.valid() ? fdopendir(dir.get()) : nullptr;
    // A missing folder counts as empty, but any other failure to open it gives false, so a folder
    // that cannot be looked into is treated as holding data. errno is still that of the failed
    // call here, so nothing may be put in between.
    if (!pDir) return errno == ENOENT;
    // The stream owns the descriptor from here and closedir closes it; without the release it
    // would be closed twice.
    dir.release();
    bool empty = true;
    while (struct dirent *pEnt = readdir(pDir))
        if (strcmp(pEnt->d_name, ".") != 0 && strcmp(pEnt->d_name, "..") != 0) empty = false;
    closedir(pDir);
    return empty;
}

// A share without a key file is given one only on its first unlock, while
// its lower folder holds no data encrypted with another key.
bool FirstUnlock(VEMO_SHARE_ENC_REQUEST &req)
{
    // The record borrows req.share when the caller set one, else loads the share by name and frees
    // it at the end of the scope, so path.share is good only inside this function.
    vemo::ShareEncRecord record(req);
    if (!record.get()) return false;
    VEMO_SHARE_ENC_REQUEST path{};
    path.share = record.get();
    return VEMOShareEncryptionPathGet(&path) == 0 && EmptyOrMissing(path.encPath);
}

}  // namespace

// Returns 0 when the pass phrase matches, when a first unlock writes the key file, or when STORED
// mode has filled in the pass phrase from the file. The request is changed on the way (keyFile,
// keyMode, passphrase), so a caller that needs its own values passes a copy, as ShareEncUnlock
// does before it mounts with the pass phrase left there.
extern "C" int KeyVerify(VEMO_SHARE_ENC_REQUEST *pRequest)
try {
    if (!VEMO_ARG_OK(NULL != pRequest, 0)) return -1;
    VEMO_SHARE_ENC_REQUEST &req = *pRequest;
    // A second pass happens only after EXPORT mode: the first reads the pass phrase out of the
    // exported file, the second checks it against the share's own key file.
    for (;;) {
        // The request checked; its key file and wrapping pass phrase.
        if (!VEMO_ARG_OK('\0' != req.name[0] && 1 <= req.keyMode && 5 >= req.keyMode, 0)) return -1;
        if (!req.keyFile[0])
            snprintf(req.keyFile, sizeof req.keyFile, "%s", vemo::ShareKeyDefaultFile(req.name).c_str());
        auto wrap = vemo::ShareKeyWrapPass(req.name);
        if (!wrap) return -1;
        if (req.keyMode == VEMO_SHARE_KEY_MODE_DECIDE) {
            VEMOSHARE *pShare = nullptr;
            if (VEMOShareGet(req.name, &pShare) != 0) {
                VEMO_LOG("ShareGet(%s) failed, vemoerr=0x%04X", req.name, VLIBCErrorStateCode());
                VEMOShareFree(pShare);
                return -1;
            }
            req.keyMode =
                (pShare->status & VEMO_SHARE_STATUS_AUTODECRYPT) ? VEMO_SHARE_KEY_MODE_AUTO : VEMO_SHARE_KEY_MODE_HASH;
            VEMOShareFree(pShare);
        } else if (req.keyMode == VEMO_SHARE_KEY_MODE_EXPORT) {
            // An exported file is wrapped with the bare salt and not with a phrase made from the
            // share name; ShareEncKeyWrite does the same for this mode, and the two must agree.
            wrap = vemo::ShareKeySalt();
            if (!wrap) return -1;
        }

        // No key file.
        struct stat st;
        if (vemo::EntryStat(req.keyFile, &st) != 0) {
            if (req.keyMode == VEMO_SHARE_KEY_MODE_STORED) {
                VEMO_LOG("%s not found", req.keyFile);
                VEMO_SET_ERR(VLIBERR_ENCRYPT_KEY_MISSING);
                return -1;
            }
            if (req.keyMode == VEMO_SHARE_KEY_MODE_AUTO || req.keyMode == VEMO_SHARE_KEY_MODE_HASH) {
                VEMO_LOG("%s not found!", req.keyFile);
                // Writing a new key over existing encrypted data would let a wrong pass phrase
                // pass as the right one, hence the test that the lower folder is empty.
                if (!FirstUnlock(req)) {
                    VEMO_SET_ERR(VLIBERR_ENCRYPT_KEY_MISSING);
                    return -1;
                }
                VEMO_SHARE_ENC_REQUEST write = req;
                // No endless recursion: ShareEncKeyWrite calls KeyVerify back only in STORED mode,
                // and this branch is for AUTO and HASH.
                return vemo::ShareEncKeyWrite(write);
            }
        }

        // The key file unwrapped.
        const auto content = vemo::ShareKeyUnwrap(req.keyFile, *wrap);
        if (!content) {
            VEMO_LOG("output error [%s]. error=[%d/%m]", req.keyFile, errno);
            VEMO_SET_ERR(VLIBERR_ENCRYPT_TOOL);
            return -1;
        }

        // The pass phrase checked against the key in the way of its mode.
        switch (req.keyMode) {
        case VEMO_SHARE_KEY_MODE_HASH:
        case VEMO_SHARE_KEY_MODE_AUTO: {
            // In AUTO mode the key file holds the pass phrase itself; in HASH mode it holds only
            // the crypt form, so the given phrase is put in that form before the comparison.
            const auto expect = req.keyMode == VEMO_SHARE_KEY_MODE_AUTO
                                    ? std::optional<std::string>(req.passphrase)
                                    : vemo::ShareKeyHashForm(req.passphrase, req.name);
            if (!expect) return -1;
            if (*expect != *content) {
                VEMO_SET_ERR(VLIBERR_ENCRYPT_TOOL);
                return -1;
            }
            VLIBCErrorStateSetCode(0);
            return 0;
        }
        case VEMO_SHARE_KEY_MODE_STORED:
            snprintf(req.passphrase, sizeof req.passphrase, "%s", content->c_str());
            return 0;
        case VEMO_SHARE_KEY_MODE_EXPORT:
            snprintf(req.passphrase, sizeof req.passphrase, "%s", content->c_str());
            // The exported file is used up by one reading, even if the second pass then refuses
            // the pass phrase. It has to go before its name is cleared on the next line.
            vemo::EntryRemove(req.keyFile);
            req.keyFile[0] = '\0';
            // DECIDE turns into AUTO or HASH on the next pass, and both of those return, so the
            // loop ends there. The emptied keyFile makes that pass take the share's default file.
            req.keyMode = VEMO_SHARE_KEY_MODE_DECIDE;
            continue;
        default:
            VEMO_LOG("Unknown action: %d", req.keyMode);
            VEMO_SET_ERR(VLIBERR_UNEXPECTED);
            return -1;
        }
    }
}
VEMO_GUARD_END(-1)
