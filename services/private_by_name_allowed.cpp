// The by-name calls services/ keeps, each with its reason. Nothing else in
// the folder may name a path to the C library (see vemo_no_by_name.h).
#include "vemo_by_name_allowed.h"

#include <sys/stat.h>

namespace vemo::services {

// Zone files are root's, below /usr/share/zoneinfo, and many are links from
// one zone's name to another's file: the zone named is the file at the end.
int ZoneFileStat(const char *path, struct stat *st) { return stat(path, st); }

}  // namespace vemo::services
