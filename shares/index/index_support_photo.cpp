// IndexSupportPhoto: whether the box has "supportphoto", read once per process.
#include "vemo_index.h"
#include "vemo_index_client.h"

extern "C" int IndexSupportPhoto(void) { return vemo::shares::IndexFlagGet(vemo::shares::kFlagPhoto); }
