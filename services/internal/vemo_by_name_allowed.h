// The by-name calls of services/ that are right where they are
// (services/private_by_name_allowed.cpp): the folder is built with the
// C library's path calls refused, and each call kept is one function here
// with its reason.
#ifndef VEMO_SERVICES_BY_NAME_ALLOWED_H
#define VEMO_SERVICES_BY_NAME_ALLOWED_H

#include <sys/stat.h>

namespace vemo::services {

// The status of a zone file, links followed: 0, or -1 with errno set.
int ZoneFileStat(const char *path, struct stat *st);

}  // namespace vemo::services

#endif
