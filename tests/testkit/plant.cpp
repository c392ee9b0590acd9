/*
 * Builds a table of functions that each create one kind of entry at a path and report whether it
 * worked. The entries that must belong to the user are made through AsUser; the hard link and the
 * file open to all are made with the caller's own rights, so the caller has to be root. No entry
 * replaces one already at the path: the call fails instead.
 */
#include "plant.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit.h"

namespace vemo::test {

namespace {

// The bool travels as an exit status, 0 for true; a child killed by a signal counts as false too.
bool AsUser(const std::function<bool()> &fn)
{
    int st = RunAsUser(kOtherUid, kOtherGid, [&] { return fn() ? 0 : 1; });
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

bool WriteNew(const std::string &path, const std::string &content, mode_t mode)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    // The mode given to open is cut by the umask: with 022, 0666 would become 0644 and others
    // could not write.
    ok = fchmod(fd, mode) == 0 && ok;
    return close(fd) == 0 && ok;
}

}  // namespace

std::string DanglingTarget(const std::string &path) { return path + ".made-through-link"; }

const std::vector<Plant> &Plants()
{
    static const std::vector<Plant> plants = {
        {"the user's own file", [](const std::string &p, const std::string &,
                                   const std::string &c) { return AsUser([&] { return WriteNew(p, c, 0644); }); }},
        {"a link to root's file",
         [](const std::string &p, const std::string &v, const std::string &) {
             return AsUser([&] { return symlink(v.c_str(), p.c_str()) == 0; });
         }},
        {"a dangling link",
         [](const std::string &p, const std::string &, const std::string &) {
             return AsUser([&] { return symlink(DanglingTarget(p).c_str(), p.c_str()) == 0; });
         }},
        {"a FIFO", [](const std::string &p, const std::string &,
                      const std::string &) { return AsUser([&] { return mkfifo(p.c_str(), 0666) == 0; }); }},
        {"a hard link to root's file", [](const std::string &p, const std::string &v,
                                          const std::string &) { return link(v.c_str(), p.c_str()) == 0; }},
        {"root's file that others may write",
         [](const std::string &p, const std::string &, const std::string &c) { return WriteNew(p, c, 0666); }},
    };
    return plants;
}

}  // namespace vemo::test
