// IndexSupportPhotoPersonal: whether the box has "supportphotopersonal", read once per process.
#include "vemo_index.h"
#include "vemo_index_client.h"

extern "C" int IndexSupportPhotoPersonal(void) { return vemo::shares::IndexFlagGet(vemo::shares::kFlagPhotoPersonal); }
