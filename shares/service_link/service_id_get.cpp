// service_id_get: the service id of a built-in service's share.
#include <strings.h>

#include <cstddef>

#include "private/vemo_log.h"
#include "vemo_service_link.h"
#include "shares/vemo_servtable.h"

extern "C" int service_id_get(const char *szShareName)
{
    if (!VEMO_ARG_OK(NULL != szShareName && '\0' != szShareName[0], 0)) return 0;
    static const struct {
        const char *szName;
        int id;
    } kNames[] = {
        {"web", SERV_SHARE_ID_WEB},     {"photo", SERV_SHARE_ID_PHOTO}, {"NetBackup", SERV_SHARE_ID_NETBACKUP},
        {"video", SERV_SHARE_ID_VIDEO}, {"music", SERV_SHARE_ID_MUSIC}, {"surveillance", SERV_SHARE_ID_SURVEILLANCE},
    };
    // "homes" is a service share too, but never answered as one.
    for (const auto &e : kNames)
        if (strcasecmp(e.szName, szShareName) == 0) return vemo::servtable::SupportTest(e.id) ? e.id : 0;
    return 0;
}
