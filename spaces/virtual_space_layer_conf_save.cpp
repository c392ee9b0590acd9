// virtual_space_layer_conf_save: refreshes the copy of the layer status file.
#include "vemo_vspace_table.h"
#include "vlibc_proc.h"

extern "C" int virtual_space_layer_conf_save(void)
{
    // Only a copy that cannot be started fails; a copy that fails is left
    // for the next save.
    const int ret = VLIBCProcExec("/bin/cp", "-f", VSPACE_LAYER_STATUS_FILE, VSPACE_LAYER_CONF_FILE,
                                  static_cast<const char *>(nullptr));
    return ret < 0 ? -1 : 0;
}
