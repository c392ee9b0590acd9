// Compiled with a refusing folder's flags: every call here takes a path and
// must be refused, each by its own name.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <fstream>

#include "private/vemo_dir_fd.h"

// The locals only give each call arguments of the right types, so that the name is the reason for
// the refusal and not a mismatched signature.
void Calls(const char *p)
{
    struct stat st;
    struct statfs sfs;
    struct statvfs svfs;
    char buf[64];
    open(p, O_RDONLY);
    ::open(p, O_RDONLY | O_NOFOLLOW);
    creat(p, 0600);
    fopen(p, "r");
    // The std:: spelling is tried beside the plain one, since qualifying the name must not get a
    // call through.
    std::fopen(p, "r");
    freopen(p, "r", stdin);
    opendir(p);
    stat(p, &st);
    lstat(p, &st);
    statfs(p, &sfs);
    statvfs(p, &svfs);
    access(p, F_OK);
    realpath(p, buf);
    readlink(p, buf, sizeof buf);
    chdir(p);
    chmod(p, 0600);
    chown(p, 0, 0);
    lchown(p, 0, 0);
    rename(p, p);
    std::rename(p, p);
    unlink(p);
    mkdir(p, 0700);
    rmdir(p);
    link(p, p);
    symlink(p, p);
    mkfifo(p, 0600);
    truncate(p, 0);
    utime(p, nullptr);
    utimes(p, nullptr);
    setxattr(p, "user.a", buf, 1, 0);
    lsetxattr(p, "user.a", buf, 1, 0);
    getxattr(p, "user.a", buf, sizeof buf);
    lgetxattr(p, "user.a", buf, sizeof buf);
    listxattr(p, buf, sizeof buf);
    removexattr(p, "user.a");
    system(p);
    popen(p, "r");
    execv(p, nullptr);
    // With AT_FDCWD a relative path starts at the working directory, as with open.
    openat(AT_FDCWD, p, O_RDONLY);
    std::ifstream in;
    // The stream is built without a path, so the member open itself is tested.
    in.open(p);
}
