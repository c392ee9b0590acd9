/* The virtual box's flash partitions, as a RedBoot-partitioned flash gets
 * them at boot: the FIS directory is read from the flash's last erase block
 * (256-byte records: name, flash base, memory base, size, entry point, data
 * length; little-endian; ended by a record starting with 0xFF), and each
 * record becomes a partition of that name through the kernel's BLKPG
 * request on the master device, in the order of their flash addresses.
 *
 *   flashparts MASTER     prints one line a partition; exit 1 when there is
 *                         no directory, 2 when the kernel refused one
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/blkpg.h>
#include <mtd/mtd-user.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define RECORD 256
#define MAX_PARTS 32

struct part {
    char name[17];
    uint32_t base, size, datalen;
};

static uint32_t le32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int by_base(const void *a, const void *b)
{
    const struct part *x = a, *y = b;
    return x->base < y->base ? -1 : x->base > y->base;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: flashparts MASTER\n");
        return 2;
    }
    int fd = open(argv[1], O_RDWR | O_CLOEXEC);
    struct mtd_info_user info;
    if (fd < 0 || ioctl(fd, MEMGETINFO, &info) != 0 || info.erasesize == 0 || info.size < info.erasesize) {
        fprintf(stderr, "flashparts: %s: %s\n", argv[1], strerror(errno));
        return 2;
    }
    unsigned char *block = malloc(info.erasesize);
    off_t at = (off_t)info.size - info.erasesize;
    if (!block || pread(fd, block, info.erasesize, at) != (ssize_t)info.erasesize) {
        fprintf(stderr, "flashparts: cannot read the directory block\n");
        return 2;
    }
    struct part parts[MAX_PARTS];
    int n = 0;
    for (uint32_t off = 0; off + RECORD <= info.erasesize && n < MAX_PARTS; off += RECORD) {
        const unsigned char *r = block + off;
        if (r[0] == 0xFF) break;
        struct part *p = &parts[n];
        memcpy(p->name, r, 16);
        p->name[16] = '\0';
        p->base = le32(r + 16);
        p->size = le32(r + 24);
        p->datalen = le32(r + 32);
        if (p->name[0] == '\0' || p->size == 0 || (uint64_t)p->base + p->size > info.size) continue;
        n++;
    }
    if (n == 0) {
        fprintf(stderr, "flashparts: no FIS directory in the last erase block\n");
        return 1;
    }
    qsort(parts, (size_t)n, sizeof parts[0], by_base);
    for (int i = 0; i < n; i++) {
        struct blkpg_partition bp;
        memset(&bp, 0, sizeof bp);
        bp.start = parts[i].base;
        bp.length = parts[i].size;
        memcpy(bp.devname, parts[i].name, sizeof parts[i].name);
        struct blkpg_ioctl_arg a = {.op = BLKPG_ADD_PARTITION, .datalen = sizeof bp, .data = &bp};
        if (ioctl(fd, BLKPG, &a) != 0) {
            fprintf(stderr, "flashparts: %s: %s\n", parts[i].name, strerror(errno));
            return 2;
        }
        printf("%d %s 0x%08x 0x%08x 0x%08x\n", i, parts[i].name, parts[i].base, parts[i].size, parts[i].datalen);
    }
    return 0;
}
