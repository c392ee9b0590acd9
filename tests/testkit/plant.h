// What a local user can leave at a fixed name in a folder everyone may
// write (/tmp, /run) before root comes to read or write it there: the
// other side of the tests of root's markers, tables, caches and status
// files.
#ifndef VEMO_TESTKIT_PLANT_H
#define VEMO_TESTKIT_PLANT_H

#include <functional>
#include <string>
#include <vector>

namespace vemo::test {

struct Plant {
    const char *what;
    // Puts it at `path` (nothing may be there yet). The links lead to
    // `victim`, a file of root's on the same file system; a planted file
    // holds `content`. False when it could not be made.
    std::function<bool(const std::string &path, const std::string &victim, const std::string &content)> make;
};

// One of each: the user's own file, a link to the victim, a link to a
// name that does not exist, a FIFO (which blocks whoever opens it to read
// or write), a hard link to the victim, and root's own file with the write
// bit for others. The first four are made as kOtherUid. The hard link is
// made by root: this machine's kernel stops a user from linking root's
// files (protected_hardlinks), a box's kernel need not. A user cannot chmod
// root's file either; an older build left such files 0666.
const std::vector<Plant> &Plants();

// The name the dangling link leads to (which root must not create).
std::string DanglingTarget(const std::string &path);

}  // namespace vemo::test

#endif
