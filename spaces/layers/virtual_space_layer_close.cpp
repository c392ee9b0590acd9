// virtual_space_layer_close: closes the layer status file and releases its lock.
#include <fcntl.h>

#include "vemo_vspace_table.h"

extern "C" void virtual_space_layer_close(FILE *fp, FILE **ppHolder)
{
    if (fp) {
        const int flags = fcntl(fileno(fp), F_GETFL);
        fclose(fp);
        const int access = flags < 0 ? O_RDONLY : (flags & O_ACCMODE);
        if (access == O_WRONLY || access == O_RDWR) virtual_space_layer_conf_save();
    }
    virtual_space_layer_unlock(ppHolder);
}
