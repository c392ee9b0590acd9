// service_vhost_info_list_get: the virtual hosts of the user web server's http and https files.
#include "vemo_vhost.h"

extern "C" int service_vhost_info_list_get(VEMO_VHOST_INFO **ppList)
{
    if (!ppList) return -1;
    VEMO_VHOST_INFO *http = nullptr, *https = nullptr;
    int nHttp = service_vhost_info_file_get(VHOST_USER_HTTP_CONF, VHOST_KIND_HTTP, &http);
    if (nHttp < 0) return -1;
    int nHttps = service_vhost_info_file_get(VHOST_USER_HTTPS_CONF, VHOST_KIND_HTTPS, &https);
    if (nHttps < 0) {
        service_vhost_info_list_free(http);
        return -1;
    }
    VEMO_VHOST_INFO **tail = &http;
    while (*tail) tail = &(*tail)->next;
    *tail = https;
    *ppList = http;
    return nHttp + nHttps;
}
