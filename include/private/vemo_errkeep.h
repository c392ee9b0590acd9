// Keeps the process error state as it was: the holder notes code, file and
// line when made and puts them back when it goes out of scope. For the
// functions that must leave the caller's error state untouched.
#ifndef VEMO_PRIVATE_ERRKEEP_H
#define VEMO_PRIVATE_ERRKEEP_H

#include "vlibc_error.h"

namespace vemo {

class ErrorStateKeeper {
public:
    ErrorStateKeeper() : code_(VLIBCErrorStateCode()), file_(VLIBCErrorStateFile()), line_(VLIBCErrorStateLine()) {}
    ~ErrorStateKeeper() { Restore(); }
    ErrorStateKeeper(const ErrorStateKeeper &) = delete;
    ErrorStateKeeper &operator=(const ErrorStateKeeper &) = delete;

    // Puts the noted state back now (and again at the end of the scope).
    void Restore() const
    {
        if (file_) VLIBCErrorStateSet(code_, file_, line_);
        else VLIBCErrorStateSetCode(code_);
    }

private:
    int code_;
    const char *file_;  // the file names are string literals: the pointer stays valid
    int line_;
};

}  // namespace vemo

#endif
