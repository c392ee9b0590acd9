// space_build_file_object_push: the first object becomes the head of the
// chain; each later one is put right after the head.
#include "private/vemo_log.h"
#include "vemo_space.h"
#include "vlibc_error.h"

extern "C" int space_build_file_object_push(SPACE_BUILD_FILE_OBJECT **ppList, SPACE_BUILD_FILE_OBJECT *pObject)
{
    if (!ppList || !pObject) {
        VEMO_LOG("Bad parameters");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    if (!*ppList) {
        pObject->next = nullptr;
        *ppList = pObject;
    } else {
        pObject->next = (*ppList)->next;
        (*ppList)->next = pObject;
    }
    return 0;
}
