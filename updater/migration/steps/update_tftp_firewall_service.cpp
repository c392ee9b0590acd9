// UpdateTFTPFirewallService: defines the TFTP service for the firewall.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_service_conf.h"

// Describes one UDP port and one service section around it, and stores that section under the name
// TFTP in vemo_tftpsys.sc at the system location. Each compose call takes a struct filled here and
// hands back a list, which this function must release with the matching free call. A failed
// compose or store gives -1.
extern "C" int UpdateTFTPFirewallService(void)
try {
    static const char kFileName[] = "vemo_tftpsys.sc";
    struct stat st;
    // A failed mkdir is only logged: the result of the run depends on the store below.
    if (stat(SERVICE_CONF_DIR_SYSTEM "/", &st) != 0 && mkdir(SERVICE_CONF_DIR_SYSTEM, 0777) != 0)
        VEMO_LOG("failed to mkdir %s", SERVICE_CONF_DIR_SYSTEM);

    VEMO_SERVICE_CONF_PORT port = {};
    port.direction = 1;
    port.is_range = 0;
    port.protocol = SERVICE_CONF_PROTO_UDP;
    port.begin = 69;
    VEMO_SERVICE_CONF_PORT *pPorts = nullptr;
    if (service_compose_port_info(&port, &pPorts) == -1) return -1;

    VEMO_SERVICE_CONF_SECTION section = {};
    strcpy(section.szName, "TFTP");
    strcpy(section.szTitleKeySec, "firewall");
    strcpy(section.szTitleKey, "firewall_service_opt_tftp");
    strcpy(section.szTitle, "TFTP");
    strcpy(section.szDescKeySec, "firewall");
    strcpy(section.szDescKey, "firewall_service_desc_tftp");
    strcpy(section.szDesc, "TFTP");
    section.port_forward = 1;
    section.pDstPorts = pPorts;
    VEMO_SERVICE_CONF_SECTION *pSections = nullptr;
    int rc = service_compose_section_info(&section, &pSections);
    // Freed before rc is tested, so that the early return does not leak the list.
    service_conf_port_list_free(pPorts);
    if (rc == -1) return -1;

    VEMO_SERVICE_CONF_REQ req = {};
    req.restart = 1;
    req.restart_flags = 1;
    req.mode = 1;
    req.op_flags = 4;
    strcpy(req.szFileName, kFileName);
    strcpy(req.szServiceName, "TFTP");
    req.location = SERVICE_CONF_LOC_SYSTEM;
    rc = service_conf_section_set(&req, pSections);
    // Saved at once, since freeing the list may change errno before it is logged.
    int err = errno;
    service_conf_section_list_free(pSections);
    if (rc < 0) {
        VEMO_LOG("set section fail! (%s, %s)\n", kFileName, strerror(err));
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
