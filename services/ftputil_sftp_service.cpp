// ftputil_sftp_service: not built yet. Until the SFTP settings land, the box
// acts as one without the SFTP service: every action fails.
#include "vemo_ftp_settings.h"

#include "private/vemo_log.h"

extern "C" int ftputil_sftp_service(int action)
{
    VEMO_LOG("ftputil_sftp_service is not built yet (action %d)", action);
    VEMO_SET_ERR(VLIBERR_NO_IMPLEMENTATION);
    return -1;
}
