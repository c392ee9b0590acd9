// vemoautopower_is_own_id: whether a task id is an auto power id.
#include "vemo_sched_backend.h"

extern "C" int vemoautopower_is_own_id(long id) { return vemoautopower_id_to_psched(id, nullptr, nullptr); }
