// Loop devices for the stand-ins of a machine without the md driver and the
// device mapper: a node the stand-in makes is the block node of a loop
// device, held open by a small background process. The loop device is
// marked to detach itself after its last user, so nothing stays attached
// once the holder ends (it is killed, or the sandbox ends).
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace standin {

// A free loop device over `backing` (from byte `offset`, at most `limit`
// bytes, 0 for all), open read-write; -1 when the machine has no loop
// devices or none could be had.
inline int AttachLoop(const std::string &backing, uint64_t offset = 0, uint64_t limit = 0)
{
    int ctl = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (ctl < 0) return -1;
    int img = open(backing.c_str(), O_RDWR | O_CLOEXEC);
    int loop = -1;
    // Other processes take loop devices at the same time: one found free
    // can be gone before it is configured.
    for (int tries = 0; img >= 0 && tries < 20 && loop < 0; ++tries) {
        const int n = ioctl(ctl, LOOP_CTL_GET_FREE);
        if (n < 0) break;
        int fd = open(("/dev/loop" + std::to_string(n)).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) break;
        struct loop_config cfg = {};
        cfg.fd = static_cast<__u32>(img);
        cfg.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        cfg.info.lo_offset = offset;
        cfg.info.lo_sizelimit = limit;
        if (ioctl(fd, LOOP_CONFIGURE, &cfg) == 0) {
            loop = fd;
        } else {
            close(fd);
            if (errno != EBUSY) break;
        }
    }
    if (img >= 0) close(img);
    close(ctl);
    return loop;
}

// Makes `node` the block node of `loop` (replacing nothing: the caller
// removed what was there) and leaves a background process holding the loop
// device; gives the holder's pid, or -1 (errno set) when the node cannot be
// made. `loop` is closed in any case.
inline pid_t HoldLoopAt(int loop, const std::string &node)
{
    struct stat st;
    if (fstat(loop, &st) != 0 || mknod(node.c_str(), S_IFBLK | 0660, st.st_rdev) != 0) {
        const int saved = errno;
        close(loop);
        errno = saved;
        return -1;
    }
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        const int saved = errno;
        close(loop);
        unlink(node.c_str());
        errno = saved;
        return -1;
    }
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(loop, 3);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        close_range(4, ~0u, 0);  // nobody's pipe stays open through the holder
        for (;;) pause();
    }
    close(loop);
    return pid;
}

// Whether `pid` still holds the loop device of the block node `node`.
inline bool Holds(pid_t pid, const std::string &node)
{
    struct stat st;
    return pid > 0 && kill(pid, 0) == 0 && lstat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

}  // namespace standin
