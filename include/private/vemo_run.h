// Running an outside program from an argument vector, without a shell.
// For the project's own sources; the public process functions of the core
// library stay the callers' interface.
#ifndef VEMO_PRIVATE_RUN_H
#define VEMO_PRIVATE_RUN_H

#include <cstddef>
#include <string>
#include <vector>

namespace vemo {

// What a program may write into `output` or `error_output` at most: far
// beyond what any tool the system runs prints, small enough for the box's
// memory. A program that writes more is ended (its group killed) and the
// run fails; what came before the limit is kept.
inline constexpr size_t kRunOutputLimit = 16u << 20;

struct RunOptions {
    std::string *output = nullptr;                  // standard output captured here (else /dev/null)
    bool merge_stderr = false;                      // standard error into `output` too (else /dev/null)
    const std::string *input = nullptr;             // written to standard input (else /dev/null); secrets go here
    const std::vector<std::string> *env = nullptr;  // "NAME=value" list; NULL keeps the caller's
    const char *cwd = "/";                          // the child's working directory
    int timeout_seconds = 0;                        // 0: no limit; at the limit the child's group is killed
    bool *timed_out = nullptr;                      // set when the limit ended the child
    std::string *error_output = nullptr;            // standard error captured apart (wins over merge_stderr)
    // Standard output to this file instead (created 0600, replaced or, with
    // append_output, appended to; never through a symbolic link), with
    // standard error too when merge_stderr is set. Not with `output`.
    const char *output_file = nullptr;
    bool append_output = false;
    size_t output_limit = kRunOutputLimit;  // bytes kept in `output` and in `error_output`, each
};

// argv[0] is the program's path (absolute, or looked up in PATH when it has
// no '/'). Returns the exit status 0..255; -1 when the program could not be
// started or waited for, or when a signal ended it (a time-out or output
// beyond output_limit included), or when the output file cannot be opened.
int RunCommand(const std::vector<std::string> &argv, const RunOptions &opt = {});

// "prog arg ...": the words joined by single blanks, as a log line shows
// the command (never run as a shell line).
std::string CommandText(const std::vector<std::string> &argv);

}  // namespace vemo

#endif
