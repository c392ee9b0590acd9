// The container bit of a port type.
#include "vemo_disk.h"

extern "C" int disk_port_type_to_container(DISK_PORT_TYPE portType, int *pContainer)
{
    // The value is settled here first and stored only after both checks pass, so a caller's
    // *pContainer keeps its old value on any -1.
    int container;
    switch (portType) {
    case DISK_PORT_TYPE_INTERNAL:
        container = DISK_CONTAINER_INTERNAL;
        break;
    case DISK_PORT_TYPE_ESATA:
        container = DISK_CONTAINER_ESATA;
        break;
    case DISK_PORT_TYPE_EUNIT:
        container = DISK_CONTAINER_EUNIT;
        break;
    case DISK_PORT_TYPE_USB:
        container = DISK_CONTAINER_USB;
        break;
    case DISK_PORT_TYPE_CACHE:
        container = DISK_CONTAINER_CACHE;
        break;
    // Port types with no container case, such as DISK_PORT_TYPE_ISD or DISK_PORT_TYPE_NONE, fail
    // here.
    default:
        return -1;
    }
    if (!pContainer) return -1;
    *pContainer = container;
    return 0;
}
