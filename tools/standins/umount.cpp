// Stand-in of the box's umount: "umount [-f] [-k] [-l] DIR" (flags may be
// grouped, as in -fk). -f forces, -l detaches lazily; -k is accepted.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>

int main(int argc, char **argv)
{
    int flags = 0;
    const char *dir = nullptr;
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '-') {
            if (dir) return fprintf(stderr, "umount: one folder only\n"), 1;
            dir = argv[i];
            continue;
        }
        for (const char *c = argv[i] + 1; *c; c++) {
            if (*c == 'f') flags |= MNT_FORCE;
            else if (*c == 'l') flags |= MNT_DETACH;
            else if (*c != 'k') return fprintf(stderr, "umount: unknown option -%c\n", *c), 1;
        }
    }
    if (!dir) return fprintf(stderr, "usage: umount [-fkl] DIR\n"), 1;
    if (umount2(dir, flags) != 0) return fprintf(stderr, "umount: %s: %s\n", dir, strerror(errno)), 32;
    return 0;
}
