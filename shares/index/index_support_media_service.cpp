// IndexSupportMediaService: whether the box has "supportmediaservice", read once per process.
#include "vemo_index.h"
#include "vemo_index_client.h"

extern "C" int IndexSupportMediaService(void) { return vemo::shares::IndexFlagGet(vemo::shares::kFlagMediaService); }
