// space_build_file_object_alloc: a zeroed building-file object with its
// two empty string lists.
#include <stdlib.h>
#include <syslog.h>

#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vlibc_error.h"

// Builds one object whose zeroed fields make cleanup simple: when either list cannot be allocated,
// the half-built object goes to space_build_file_object_free, which stops after it because next is
// null. The caller owns the result and frees it the same way.
extern "C" SPACE_BUILD_FILE_OBJECT *space_build_file_object_alloc(void)
{
    auto *object = static_cast<SPACE_BUILD_FILE_OBJECT *>(calloc(1, sizeof(SPACE_BUILD_FILE_OBJECT)));
    if (!object) {
        VEMO_LOG_PRI(LOG_DEBUG, "Failed to alloc space building object, errno=%m");
        return nullptr;
    }
    object->pBuildingDevices = VLIBCSzListAlloc(64);
    object->pDisks = VLIBCSzListAlloc(64);
    if (!object->pBuildingDevices || !object->pDisks) {
        VEMO_LOG_PRI(LOG_DEBUG, "Failed to alloc space building device, errno=0x%X", VLIBCErrorStateCode());
        space_build_file_object_free(object);
        return nullptr;
    }
    return object;
}
