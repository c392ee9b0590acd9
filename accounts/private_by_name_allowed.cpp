// The by-name calls accounts/ keeps, each with its reason. Nothing else in
// the folder may name a path to the C library (see vemo_no_by_name.h).
#include "vemo_by_name_allowed.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vemo::accounts {

// The account files are root's, in /etc, which only root may write; the
// account tools replace them by rename and a box may keep one as a link
// to its copy elsewhere. The caches record the status of the file read,
// which is the file at the end of such a link.
int AccountFileStat(const char *path, struct stat *st) { return stat(path, st); }

// The domain tools are root's programs, in folders only root may write; a
// tool that is not installed is not run.
bool ProgramRunnable(const char *path) { return access(path, X_OK) == 0; }

}  // namespace vemo::accounts
