// State and helpers shared by the HA library bridge.
#ifndef VEMO_PRIVATE_HADL_H
#define VEMO_PRIVATE_HADL_H

namespace vemo {

// The opened HA library (nullptr when closed) and the references taken on
// it; process-wide.
extern void *gHADLHandle;
extern int gHADLHandleRef;

// Raises the process's priority for the life of the object when the caller
// is a storage web handler, and puts the saved values back afterwards.
class HaPriorityRaise {
public:
    HaPriorityRaise();
    ~HaPriorityRaise();
    HaPriorityRaise(const HaPriorityRaise &) = delete;
    HaPriorityRaise &operator=(const HaPriorityRaise &) = delete;

private:
    bool raised_ = false;
    int nice_ = 0;
    int ioPrio_ = 0;
};

// Looks `szName` up under a raised priority and calls `call` with the
// function when the library has it; the reference the lookup took is given
// back. `dflt` when the library or the function is missing.
template <class Fn, class R, class Call>
R HaCall(const char *szName, R dflt, Call call);

}  // namespace vemo

#include "vemo_ha.h"

template <class Fn, class R, class Call>
R vemo::HaCall(const char *szName, R dflt, Call call)
{
    HaPriorityRaise raise;
    void *fp = nullptr;
    if (VEMOHADlGetFP(szName, &fp) != 0) return dflt;  // no reference taken
    if (!fp) {
        ha_dl_close();
        return dflt;
    }
    R ret = call(reinterpret_cast<Fn>(fp));
    ha_dl_close();
    return ret;
}

#endif
