// Public entry points guard their C++ body: no exception crosses the API.
//
// The body is a function-try-block closed by VEMO_GUARD_END:
//
//     extern "C" int Foo(const char *szPath)
//     try {
//         ...
//     }
//     VEMO_GUARD_END(-1)
//
// Running out of memory anywhere in the body sets 0x0200, recorded at the
// function's own file and line, and returns the failure value (-1 here;
// VEMO_GUARD_END() in a function that returns nothing); any other exception
// ends the process, as it always did. The body stays the function's own, so
// __func__ reads its name.
//
// A function that goes on after the guarded part (to unlock, to free, to
// look at the result) guards that part with vemo::Guarded and VEMO_HERE:
//
//     int ret = vemo::Guarded(-1, VEMO_HERE, [&] { return Modify(pJoin); });
//
// which records the caller's position in the same way.
#ifndef VEMO_PRIVATE_GUARDED_H
#define VEMO_PRIVATE_GUARDED_H

#include <exception>
#include <new>

#include "private/vemo_log.h"

#define VEMO_GUARD_END(failure)              \
    catch (const std::bad_alloc &)           \
    {                                        \
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY); \
        return failure;                      \
    }                                        \
    catch (...) { std::terminate(); }

namespace vemo {

// Runs `body`; running out of memory inside it sets 0x0200 at `where` and
// gives `failure` instead of an exception.
template <typename Result, typename Body>
Result Guarded(Result failure, SourcePos where, Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        VLIBCErrorStateSet(VLIBERR_OUT_OF_MEMORY, where.file, where.line);
        return failure;
    }
}

}  // namespace vemo

#endif
