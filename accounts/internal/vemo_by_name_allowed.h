// The by-name calls of accounts/ that are right where they are
// (accounts/private_by_name_allowed.cpp): the folder is built with the C
// library's path calls refused, and each call kept is one function here
// with its reason.
#ifndef VEMO_ACCOUNTS_BY_NAME_ALLOWED_H
#define VEMO_ACCOUNTS_BY_NAME_ALLOWED_H

#include <sys/stat.h>

namespace vemo::accounts {

// The status of one of root's account files (/etc/passwd, /etc/shadow,
// /etc/group, ...), links followed: 0, or -1 with errno set.
int AccountFileStat(const char *path, struct stat *st);

// True when root's program (the domain tools in /usr/vemo, /usr/bin) may
// be run.
bool ProgramRunnable(const char *path);

}  // namespace vemo::accounts

#endif
