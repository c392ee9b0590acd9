// The switch of one source with the other kept behind it.
#ifndef VEMO_NSS_SWITCH_H
#define VEMO_NSS_SWITCH_H

namespace vemo::accounts {

// Removes `other` from passwd, shadow and group; adds (on) or removes
// `source`; when on, adds `other` again after it. 0, or -1 at the first
// failure.
int NssSwitch(const char *source, const char *other, bool on);

}  // namespace vemo::accounts

#endif
