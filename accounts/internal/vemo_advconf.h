// Setting keys of the [global] map of smbinfo.conf.
#ifndef VEMO_ADVCONF_H
#define VEMO_ADVCONF_H

#include "vlibc_szhash.h"

namespace vemo::accounts {

// Sets the key; false with 0x2A00 when the map cannot take it.
bool SetAdvKey(SzHash **ppHash, const char *key, const char *value);
// "yes" or "no".
inline const char *YesNo(int flag) { return flag ? "yes" : "no"; }

}  // namespace vemo::accounts

#endif
