// The folders where root works inside trees that other users may write
// (share trees and their @eaDir, volumes, USB disks, /tmp, /var/services)
// are compiled with this header first (-include, see cmake/by_name_rule.cmake).
// There a name can be swapped for a link, a FIFO or a hard link between two
// calls, so the C library's calls that take a path do not compile: code acts
// on descriptors (openat on a held folder with O_NOFOLLOW | O_NONBLOCK,
// fstatat with AT_SYMLINK_NOFOLLOW, fchmod, fchown, mkdirat, renameat,
// unlinkat, fdopendir, fsetxattr, ...) or through the core helpers that
// reach a path safely (vemo_dir_fd.h, vemo_fixed_file.h, vemo_file.h).
// A by-name call that is right where it is lives in the folder's allow-list
// source (private_by_name_allowed.cpp), each with its reason.
//
// Each refused call is a function-like macro naming a deleted function, so
// `stat(path, &st)` fails ("use of deleted function vemo_by_name_refused_stat")
// while `struct stat st` still compiles, and `std::fopen` or `::open` fail
// as well; AT_FDCWD, which makes an *at call a by-name call, is refused
// too. The system headers that declare these calls, and the standard
// headers with members of the same names (std::fstream::open), are taken in
// first: a later include of them is a no-op and is not touched by the macros.
// <filesystem>, whose calls all act by name, does not compile after it.
#ifndef VEMO_PRIVATE_NO_BY_NAME_H
#define VEMO_PRIVATE_NO_BY_NAME_H

#if defined(__cplusplus) && !defined(VEMO_BY_NAME_ALLOWED)

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#if __has_include(<sys/acl.h>)
#include <sys/acl.h>
#endif
#if __has_include(<acl/libacl.h>)
#include <acl/libacl.h>
#endif

#define VEMO_REFUSE_BY_NAME(fn) \
    template <class... A>       \
    void vemo_by_name_refused_##fn(A &&...) = delete;

// Files and folders reached by name.
VEMO_REFUSE_BY_NAME(open)
VEMO_REFUSE_BY_NAME(open64)
VEMO_REFUSE_BY_NAME(creat)
VEMO_REFUSE_BY_NAME(fopen)
VEMO_REFUSE_BY_NAME(fopen64)
VEMO_REFUSE_BY_NAME(freopen)
VEMO_REFUSE_BY_NAME(opendir)
VEMO_REFUSE_BY_NAME(stat)
VEMO_REFUSE_BY_NAME(stat64)
VEMO_REFUSE_BY_NAME(lstat)
VEMO_REFUSE_BY_NAME(lstat64)
VEMO_REFUSE_BY_NAME(statfs)
VEMO_REFUSE_BY_NAME(statvfs)
VEMO_REFUSE_BY_NAME(access)
VEMO_REFUSE_BY_NAME(euidaccess)
VEMO_REFUSE_BY_NAME(eaccess)
VEMO_REFUSE_BY_NAME(realpath)
VEMO_REFUSE_BY_NAME(canonicalize_file_name)
VEMO_REFUSE_BY_NAME(readlink)
VEMO_REFUSE_BY_NAME(chdir)
// Changes made by name.
VEMO_REFUSE_BY_NAME(chmod)
VEMO_REFUSE_BY_NAME(chown)
VEMO_REFUSE_BY_NAME(lchown)
VEMO_REFUSE_BY_NAME(rename)
VEMO_REFUSE_BY_NAME(unlink)
VEMO_REFUSE_BY_NAME(mkdir)
VEMO_REFUSE_BY_NAME(rmdir)
VEMO_REFUSE_BY_NAME(link)
VEMO_REFUSE_BY_NAME(symlink)
VEMO_REFUSE_BY_NAME(mkfifo)
VEMO_REFUSE_BY_NAME(mknod)
VEMO_REFUSE_BY_NAME(truncate)
VEMO_REFUSE_BY_NAME(truncate64)
VEMO_REFUSE_BY_NAME(utime)
VEMO_REFUSE_BY_NAME(utimes)
VEMO_REFUSE_BY_NAME(lutimes)
// Attributes and ACLs by name.
VEMO_REFUSE_BY_NAME(setxattr)
VEMO_REFUSE_BY_NAME(lsetxattr)
VEMO_REFUSE_BY_NAME(getxattr)
VEMO_REFUSE_BY_NAME(lgetxattr)
VEMO_REFUSE_BY_NAME(listxattr)
VEMO_REFUSE_BY_NAME(llistxattr)
VEMO_REFUSE_BY_NAME(removexattr)
VEMO_REFUSE_BY_NAME(lremovexattr)
VEMO_REFUSE_BY_NAME(acl_get_file)
VEMO_REFUSE_BY_NAME(acl_set_file)
VEMO_REFUSE_BY_NAME(acl_delete_def_file)
VEMO_REFUSE_BY_NAME(acl_extended_file)
VEMO_REFUSE_BY_NAME(acl_extended_file_nofollow)
// Programs started by their path, around the runner (vemo_run.h), whose
// arguments a reviewer checks for /proc/<pid>/fd names.
VEMO_REFUSE_BY_NAME(system)
VEMO_REFUSE_BY_NAME(popen)
VEMO_REFUSE_BY_NAME(execl)
VEMO_REFUSE_BY_NAME(execle)
VEMO_REFUSE_BY_NAME(execlp)
VEMO_REFUSE_BY_NAME(execv)
VEMO_REFUSE_BY_NAME(execve)
VEMO_REFUSE_BY_NAME(execvp)
VEMO_REFUSE_BY_NAME(execvpe)
VEMO_REFUSE_BY_NAME(posix_spawn)
VEMO_REFUSE_BY_NAME(posix_spawnp)

#undef VEMO_REFUSE_BY_NAME

#define open(...) vemo_by_name_refused_open(__VA_ARGS__)
#define open64(...) vemo_by_name_refused_open64(__VA_ARGS__)
#define creat(...) vemo_by_name_refused_creat(__VA_ARGS__)
#define fopen(...) vemo_by_name_refused_fopen(__VA_ARGS__)
#define fopen64(...) vemo_by_name_refused_fopen64(__VA_ARGS__)
#define freopen(...) vemo_by_name_refused_freopen(__VA_ARGS__)
#define opendir(...) vemo_by_name_refused_opendir(__VA_ARGS__)
#define stat(...) vemo_by_name_refused_stat(__VA_ARGS__)
#define stat64(...) vemo_by_name_refused_stat64(__VA_ARGS__)
#define lstat(...) vemo_by_name_refused_lstat(__VA_ARGS__)
#define lstat64(...) vemo_by_name_refused_lstat64(__VA_ARGS__)
#define statfs(...) vemo_by_name_refused_statfs(__VA_ARGS__)
#define statvfs(...) vemo_by_name_refused_statvfs(__VA_ARGS__)
#define access(...) vemo_by_name_refused_access(__VA_ARGS__)
#define euidaccess(...) vemo_by_name_refused_euidaccess(__VA_ARGS__)
#define eaccess(...) vemo_by_name_refused_eaccess(__VA_ARGS__)
#define realpath(...) vemo_by_name_refused_realpath(__VA_ARGS__)
#define canonicalize_file_name(...) vemo_by_name_refused_canonicalize_file_name(__VA_ARGS__)
#define readlink(...) vemo_by_name_refused_readlink(__VA_ARGS__)
#define chdir(...) vemo_by_name_refused_chdir(__VA_ARGS__)
#define chmod(...) vemo_by_name_refused_chmod(__VA_ARGS__)
#define chown(...) vemo_by_name_refused_chown(__VA_ARGS__)
#define lchown(...) vemo_by_name_refused_lchown(__VA_ARGS__)
#define rename(...) vemo_by_name_refused_rename(__VA_ARGS__)
#define unlink(...) vemo_by_name_refused_unlink(__VA_ARGS__)
#define mkdir(...) vemo_by_name_refused_mkdir(__VA_ARGS__)
#define rmdir(...) vemo_by_name_refused_rmdir(__VA_ARGS__)
#define link(...) vemo_by_name_refused_link(__VA_ARGS__)
#define symlink(...) vemo_by_name_refused_symlink(__VA_ARGS__)
#define mkfifo(...) vemo_by_name_refused_mkfifo(__VA_ARGS__)
#define mknod(...) vemo_by_name_refused_mknod(__VA_ARGS__)
#define truncate(...) vemo_by_name_refused_truncate(__VA_ARGS__)
#define truncate64(...) vemo_by_name_refused_truncate64(__VA_ARGS__)
#define utime(...) vemo_by_name_refused_utime(__VA_ARGS__)
#define utimes(...) vemo_by_name_refused_utimes(__VA_ARGS__)
#define lutimes(...) vemo_by_name_refused_lutimes(__VA_ARGS__)
#define setxattr(...) vemo_by_name_refused_setxattr(__VA_ARGS__)
#define lsetxattr(...) vemo_by_name_refused_lsetxattr(__VA_ARGS__)
#define getxattr(...) vemo_by_name_refused_getxattr(__VA_ARGS__)
#define lgetxattr(...) vemo_by_name_refused_lgetxattr(__VA_ARGS__)
#define listxattr(...) vemo_by_name_refused_listxattr(__VA_ARGS__)
#define llistxattr(...) vemo_by_name_refused_llistxattr(__VA_ARGS__)
#define removexattr(...) vemo_by_name_refused_removexattr(__VA_ARGS__)
#define lremovexattr(...) vemo_by_name_refused_lremovexattr(__VA_ARGS__)
#define acl_get_file(...) vemo_by_name_refused_acl_get_file(__VA_ARGS__)
#define acl_set_file(...) vemo_by_name_refused_acl_set_file(__VA_ARGS__)
#define acl_delete_def_file(...) vemo_by_name_refused_acl_delete_def_file(__VA_ARGS__)
#define acl_extended_file(...) vemo_by_name_refused_acl_extended_file(__VA_ARGS__)
#define acl_extended_file_nofollow(...) vemo_by_name_refused_acl_extended_file_nofollow(__VA_ARGS__)
#define system(...) vemo_by_name_refused_system(__VA_ARGS__)
#define popen(...) vemo_by_name_refused_popen(__VA_ARGS__)
#define execl(...) vemo_by_name_refused_execl(__VA_ARGS__)
#define execle(...) vemo_by_name_refused_execle(__VA_ARGS__)
#define execlp(...) vemo_by_name_refused_execlp(__VA_ARGS__)
#define execv(...) vemo_by_name_refused_execv(__VA_ARGS__)
#define execve(...) vemo_by_name_refused_execve(__VA_ARGS__)
#define execvp(...) vemo_by_name_refused_execvp(__VA_ARGS__)
#define execvpe(...) vemo_by_name_refused_execvpe(__VA_ARGS__)
#define posix_spawn(...) vemo_by_name_refused_posix_spawn(__VA_ARGS__)
#define posix_spawnp(...) vemo_by_name_refused_posix_spawnp(__VA_ARGS__)

// The *at calls take a held folder; the working folder is a name like any
// other.
#undef AT_FDCWD
#define AT_FDCWD vemo_by_name_refused_AT_FDCWD

#endif

#endif
