// ftputil_sftp_config_get: the SFTP settings, by parts.
#include "private/vemo_log.h"
#include "vemo_ftp_settings.h"

namespace {
constexpr int kListSize = 1024;
}  // namespace

// Fills the parts selected by the bits of parts. A failure in the basic part frees and clears the
// whole record, a user list from before included, and returns -1. A failure in the user list is
// only logged: the call still returns 0, with pChrootUsers null.
extern "C" int ftputil_sftp_config_get(int parts, SFTP_CONFIG *config)
{
    if (!config) {
        VEMO_LOG("bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if ((parts & SFTP_CONFIG_BASIC) && ftputil_sftp_config_basic_get(config) != 0) {
        ftputil_sftp_config_free(config);
        return -1;
    }
    if (parts & SFTP_CONFIG_CHROOT_USERS) {
        VLIBCSzListFree(config->pChrootUsers);
        // Cleared at once, so that a failure below does not leave a pointer to the freed list.
        config->pChrootUsers = nullptr;
        SzList *users = VLIBCSzListAlloc(kListSize);
        if (!users) {
            VEMO_LOG_ERRSTATE("Failed to malloc for list. ");
        } else if (ftputil_chroot_user_enum(&users) < 0) {
            VEMO_LOG_ERRSTATE("Failed to get chroot user list. ");
            VLIBCSzListFree(users);
        } else {
            config->pChrootUsers = users;
        }
    }
    return 0;
}
