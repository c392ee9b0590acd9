// service_ftp_running_get: the FTP running check without arguments.
#include "vemo_daemon_ctrl.h"

extern "C" int service_ftp_running_get(void) { return service_ftp_is_running(); }
