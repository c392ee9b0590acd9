// VEMOIndexFolderAdd: queues a media change of a folder (a removed share
// folder is a removed folder).
#include "vemo_index.h"

extern "C" int VEMOIndexFolderAdd(const char *szPath, int type)
{
    if (type == VEMO_MEDIA_FILE_DELETE) type = VEMO_MEDIA_FOLDER_DELETE;
    return VEMOIndexAddEx(szPath, nullptr, type, nullptr, 0);
}
