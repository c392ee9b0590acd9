// Public entry points run their C++ body through Guarded: no exception
// crosses the API.
#ifndef VEMO_PRIVATE_GUARDED_H
#define VEMO_PRIVATE_GUARDED_H

#include <new>

#include "private/vemo_log.h"

namespace vemo {

// Runs the body of a public function; running out of memory inside it
// sets 0x0200 and gives `failure` instead of an exception.
template <typename Result, typename Body>
Result Guarded(Result failure, Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return failure;
    }
}

}  // namespace vemo

#endif
