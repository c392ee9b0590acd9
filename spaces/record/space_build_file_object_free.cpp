// space_build_file_object_free: frees a chain of building-file objects.
#include <stdlib.h>

#include "vemo_space.h"

// Reads next before releasing each node, and frees both string lists ahead of the node; a null
// chain does nothing.
extern "C" void space_build_file_object_free(SPACE_BUILD_FILE_OBJECT *pList)
{
    while (pList) {
        SPACE_BUILD_FILE_OBJECT *next = pList->next;
        VLIBCSzListFree(pList->pBuildingDevices);
        VLIBCSzListFree(pList->pDisks);
        free(pList);
        pList = next;
    }
}
