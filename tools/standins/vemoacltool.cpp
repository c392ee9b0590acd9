// Stand-in of the box's ACL tool on POSIX ACLs:
//   -copy SRC DST               DST gets the access ACL of SRC and, between
//                               two folders, its default ACL (none: DST's
//                               default ACL is removed)
//   -enforce-inherit PATH       PATH gets the default ACL of its folder as
//                               access ACL (a folder also as default ACL);
//                               a folder without default ACL changes nothing.
//                               PATH may name an open file of the caller
//                               (/proc/PID/fd/N): its folder is then the one
//                               that holds the file now
//   -set-eadir-acl DIR          DIR loses its default ACL and gets an access
//                               ACL equal to its mode
//   -set-share-default-perm PATH
//                               PATH (a folder) gets a default ACL equal to
//                               its access ACL
// Exit status 0 on success, 1 when an ACL cannot be read or set, 2 on bad use.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Owns one acl_t.
struct Acl {
    acl_t acl = nullptr;
    explicit Acl(acl_t a) : acl(a) {}
    ~Acl()
    {
        if (acl) acl_free(acl);
    }
    Acl(const Acl &) = delete;
    Acl &operator=(const Acl &) = delete;
};

int Fail(const char *what, const char *path)
{
    fprintf(stderr, "vemoacltool: %s %s: %s\n", what, path, strerror(errno));
    return 1;
}

bool IsDir(const char *path, int *err)
{
    struct stat st {};
    if (stat(path, &st) != 0) {
        *err = 1;
        return false;
    }
    return S_ISDIR(st.st_mode);
}

// An ACL with no named entries (only owner, group, other) reads back as
// the mode; setting it is still right, so no special case is needed.
int SetAcl(const char *path, acl_type_t type, acl_t acl)
{
    if (acl_set_file(path, type, acl) != 0) return Fail("cannot set ACL of", path);
    return 0;
}

int Copy(const char *src, const char *dst)
{
    int err = 0;
    bool srcDir = IsDir(src, &err);
    if (err) return Fail("cannot stat", src);
    bool dstDir = IsDir(dst, &err);
    if (err) return Fail("cannot stat", dst);
    Acl access(acl_get_file(src, ACL_TYPE_ACCESS));
    if (!access.acl) return Fail("cannot read ACL of", src);
    if (SetAcl(dst, ACL_TYPE_ACCESS, access.acl) != 0) return 1;
    if (!srcDir || !dstDir) return 0;
    Acl def(acl_get_file(src, ACL_TYPE_DEFAULT));
    if (!def.acl) return Fail("cannot read default ACL of", src);
    if (acl_entries(def.acl) <= 0) {
        if (acl_delete_def_file(dst) != 0) return Fail("cannot remove default ACL of", dst);
        return 0;
    }
    return SetAcl(dst, ACL_TYPE_DEFAULT, def.acl);
}

std::string ParentOf(const std::string &path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// The path an open file of another process has now, for a name
// /proc/PID/fd/N; `path` itself for any other name.
std::string Resolved(const char *path)
{
    unsigned pid = 0, fd = 0;
    int used = 0;
    if (sscanf(path, "/proc/%u/fd/%u%n", &pid, &fd, &used) != 2 || path[used] != '\0') return path;
    char buf[4096];
    ssize_t n = readlink(path, buf, sizeof buf - 1);
    if (n <= 0) return path;
    return std::string(buf, static_cast<size_t>(n));
}

int EnforceInherit(const char *path)
{
    int err = 0;
    bool dir = IsDir(path, &err);
    if (err) return Fail("cannot stat", path);
    const std::string parent = ParentOf(Resolved(path));
    Acl def(acl_get_file(parent.c_str(), ACL_TYPE_DEFAULT));
    if (!def.acl) return Fail("cannot read default ACL of", parent.c_str());
    if (acl_entries(def.acl) <= 0) return 0;
    if (SetAcl(path, ACL_TYPE_ACCESS, def.acl) != 0) return 1;
    return dir ? SetAcl(path, ACL_TYPE_DEFAULT, def.acl) : 0;
}

int SetEaDirAcl(const char *dir)
{
    struct stat st {};
    if (stat(dir, &st) != 0) return Fail("cannot stat", dir);
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return Fail("cannot use", dir);
    }
    if (acl_delete_def_file(dir) != 0) return Fail("cannot remove default ACL of", dir);
    Acl access(acl_from_mode(st.st_mode));
    if (!access.acl) return Fail("cannot build ACL for", dir);
    return SetAcl(dir, ACL_TYPE_ACCESS, access.acl);
}

int SetShareDefaultPerm(const char *path)
{
    int err = 0;
    bool dir = IsDir(path, &err);
    if (err) return Fail("cannot stat", path);
    if (!dir) {
        errno = ENOTDIR;
        return Fail("cannot use", path);
    }
    Acl access(acl_get_file(path, ACL_TYPE_ACCESS));
    if (!access.acl) return Fail("cannot read ACL of", path);
    return SetAcl(path, ACL_TYPE_DEFAULT, access.acl);
}

int Usage()
{
    fprintf(stderr,
            "usage: vemoacltool -copy SRC DST | -enforce-inherit PATH | -set-eadir-acl DIR | "
            "-set-share-default-perm PATH\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "-copy" && argc == 4) return Copy(argv[2], argv[3]);
    if (argc != 3) return Usage();
    if (cmd == "-enforce-inherit") return EnforceInherit(argv[2]);
    if (cmd == "-set-eadir-acl") return SetEaDirAcl(argv[2]);
    if (cmd == "-set-share-default-perm") return SetShareDefaultPerm(argv[2]);
    return Usage();
}
