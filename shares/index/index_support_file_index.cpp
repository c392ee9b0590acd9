// IndexSupportFileIndex: whether the box has "supportfileindex", read once per process.
#include "vemo_index.h"
#include "vemo_index_client.h"

extern "C" int IndexSupportFileIndex(void) { return vemo::shares::IndexFlagGet(vemo::shares::kFlagFileIndex); }
