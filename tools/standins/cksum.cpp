// The box's checksum tool with its algorithm 3, as the checksum-file
// verifier runs it:
//
//   cksum -o 3 [FILE ...]
//
// For each FILE (standard input when none is given) one line
// "<crc> <bytes> <FILE>" ("<crc> <bytes>" for standard input): the CRC-32 of
// ISO/IEC 8802-3 (the Ethernet CRC: reflected polynomial 0xEDB88320, initial
// value and final complement all ones; the length is not fed into it), in
// decimal, and the number of bytes read. A file that cannot be read gives
// "cksum: FILE: <reason>" on standard error and exit status 1 after the
// other files; a bad option gives the usage text and exit status 1.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <zlib.h>

namespace {

// zlib's crc32 is this CRC (same polynomial, initial value and complement).
// false (errno set) when the descriptor could not be read to its end.
bool Crc32(int fd, uint32_t *crc, unsigned long long *len)
{
    static unsigned char buf[1 << 20];
    uLong c = crc32(0L, Z_NULL, 0);
    unsigned long long n = 0;
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        c = crc32(c, buf, static_cast<uInt>(got));
        n += (unsigned long long)got;
    }
    *crc = static_cast<uint32_t>(c);
    *len = n;
    return true;
}

int Usage()
{
    fprintf(stderr, "usage: cksum -o 3 [file ...]\n");
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    bool algorithm3 = false;
    int opt;
    while ((opt = getopt(argc, argv, "o:")) != -1) {
        if (opt != 'o' || strcmp(optarg, "3") != 0) return Usage();
        algorithm3 = true;
    }
    if (!algorithm3) return Usage();

    uint32_t crc = 0;
    unsigned long long len = 0;
    if (optind == argc) {
        if (!Crc32(STDIN_FILENO, &crc, &len)) {
            fprintf(stderr, "cksum: stdin: %s\n", strerror(errno));
            return 1;
        }
        printf("%u %llu\n", crc, len);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    int status = 0;
    for (int i = optind; i < argc; i++) {
        int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        bool ok = fd >= 0 && Crc32(fd, &crc, &len);
        int err = errno;
        if (fd >= 0) close(fd);
        if (!ok) {
            fprintf(stderr, "cksum: %s: %s\n", argv[i], strerror(err));
            status = 1;
            continue;
        }
        printf("%u %llu %s\n", crc, len, argv[i]);
    }
    if (fflush(stdout) != 0) status = 1;
    return status;
}
