// Running /sbin/mdadm from an argument vector, and its command text for logs.
#ifndef VEMO_MDADM_H
#define VEMO_MDADM_H

#include <string>
#include <vector>

#include "private/vemo_run.h"

namespace vemo::raid {

inline constexpr const char *kMdadm = "/sbin/mdadm";

// Runs mdadm with `args` after the program name; the exit status, or -1
// when it did not run or a signal ended it. Output is discarded unless
// `opt` captures it.
inline int RunMdadm(const std::vector<std::string> &args, std::string *text = nullptr, const RunOptions &opt = {})
{
    std::vector<std::string> argv{kMdadm};
    argv.insert(argv.end(), args.begin(), args.end());
    if (text) *text = CommandText(argv);
    return RunCommand(argv, opt);
}

}  // namespace vemo::raid

#endif
