// ftputil_sftp_config_free: releases what an SFTP settings record holds.
#include <stdlib.h>
#include <string.h>

#include "vemo_ftp_settings.h"

extern "C" void ftputil_sftp_config_free(SFTP_CONFIG *config)
{
    if (!config) return;
    free(config->szAnonymousRoot);
    VLIBCSzListFree(config->pChrootUsers);
    memset(config, 0, sizeof *config);
}
