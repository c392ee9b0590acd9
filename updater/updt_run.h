// Helpers of the updater's own stages: outside programs run from argument
// vectors (children start in "/", so every file is named by its absolute
// path) and paths in a folder; the command as one line for the log is
// vemo::CommandText.
#ifndef VEMO_UPDATER_UPDT_RUN_H
#define VEMO_UPDATER_UPDT_RUN_H

#include <string>
#include <vector>

#include "private/vemo_run.h"

namespace vemo::updt {

// The exit status 0..255, or -1 when the program could not be run or a
// signal ended it. Standard streams on /dev/null unless `output` is given.
inline int Run(const std::vector<std::string> &argv, std::string *output = nullptr)
{
    vemo::RunOptions opt;
    opt.output = output;
    return vemo::RunCommand(argv, opt);
}

// dir/name.
inline std::string PathIn(const std::string &dir, const std::string &name)
{
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace vemo::updt

#endif
