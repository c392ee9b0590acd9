// space_ssd_cache_delete: deletes the SSD cache space of a path.
#include "vemo_space_delete.h"

extern "C" int space_ssd_cache_delete(const char *szPath) { return space_delete_by_path(szPath); }
