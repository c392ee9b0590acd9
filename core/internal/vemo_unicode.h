// Shared by the UTF-8 operations: conversion into heap UTF-16 buffers.
#ifndef VEMO_PRIVATE_UNICODE_H
#define VEMO_PRIVATE_UNICODE_H

#include <stdint.h>
#include <stdlib.h>
#include <unicode/utypes.h>

namespace vemo {

// Owns a malloc'd block; the pointer may be replaced by reallocation.
template <typename T>
struct HeapBuffer {
    T *p = nullptr;
    HeapBuffer() = default;
    HeapBuffer(const HeapBuffer &) = delete;
    HeapBuffer &operator=(const HeapBuffer &) = delete;
    ~HeapBuffer() { free(p); }
};

// Converts cbText bytes of UTF-8 into a new heap buffer of cchCap units
// (*ppOut, NUL-terminated). The UTF-16 length, or -1 (0x8000 ill-formed
// text, 0x0200 out of memory).
int32_t Utf8ToUtf16(const char *szText, int32_t cbText, int32_t cchCap, UChar **ppOut);

}  // namespace vemo

#endif
