// IndexSupportVideoHall: whether the box has "supportvideohall", read once per process.
#include "vemo_index.h"
#include "vemo_index_client.h"

extern "C" int IndexSupportVideoHall(void) { return vemo::shares::IndexFlagGet(vemo::shares::kFlagVideoHall); }
