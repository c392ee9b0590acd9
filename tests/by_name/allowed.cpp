// Compiled with a refusing folder's flags: the descriptor forms, the types
// that share a refused call's name, the standard headers with members of
// those names and the core helpers compile as they do anywhere.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <sqlite3.h>
#include <unicode/unistr.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_rewrite.h"
#include "private/vemo_run.h"

int Calls(int dirFd, const char *name)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    vemo::UniqueFd fd(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || fchmod(fd.get(), 0600) != 0 || fchown(fd.get(), 0, 0) != 0)
        return -1;
    char buf[16];
    if (fgetxattr(fd.get(), "user.a", buf, sizeof buf) < 0 && fsetxattr(fd.get(), "user.a", "b", 1, 0) != 0) return -1;
    if (renameat(dirFd, name, dirFd, "b") != 0 || unlinkat(dirFd, "b", 0) != 0 || mkdirat(dirFd, "c", 0700) != 0)
        return -1;
    if (DIR *d = fdopendir(dup(dirFd))) closedir(d);
    std::vector<int> v{1, 2, 3};
    v.erase(std::remove(v.begin(), v.end(), 2), v.end());
    std::list<int> l{1, 2};
    l.remove(1);
    icu::UnicodeString u("abc");
    u.remove(0, 1);
    std::ostringstream out;
    out << st.st_size;
    std::string last;
    vemo::UniqueFd parentFd = vemo::DirOpenParent(name, &last);
    return vemo::RunCommand({"/bin/true", vemo::ChildDescriptorPath(fd.get())});
}
