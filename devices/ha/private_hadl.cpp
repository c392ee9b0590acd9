// State and the priority raise of the HA library bridge.
#include "vemo_hadl.h"

#include "vemo_ha.h"

namespace vemo {

void *gHADLHandle = nullptr;
int gHADLHandleRef = 0;

HaPriorityRaise::HaPriorityRaise()
{
    if (ha_is_storage_cgi() && ha_get_priority(&nice_, &ioPrio_)) {
        ha_set_priority(VEMO_HA_RAISED_NICE, VEMO_HA_RAISED_IOPRIO);
        raised_ = true;
    }
}

HaPriorityRaise::~HaPriorityRaise()
{
    if (raised_) ha_set_priority(nice_, ioPrio_);
}

}  // namespace vemo
