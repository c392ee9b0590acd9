/* The C library's records that SDK functions take from their callers
 * (struct stat) have the layout of the SDK's own build: 64-bit file offsets
 * and the C library's time width (32 bits on i386, where the box's
 * libraries use it). A caller built otherwise would hand over a record of
 * another size, so such a build stops here. `pkg-config --cflags vemosdk`
 * gives the flags.
 *
 * Threads and processes: no functions here, only the build check. */
#ifndef VEMO_ABI_H
#define VEMO_ABI_H

#if defined(__i386__) && (!defined(_FILE_OFFSET_BITS) || _FILE_OFFSET_BITS != 64)
#error "callers of the SDK are built with -D_FILE_OFFSET_BITS=64 (pkg-config --cflags vemosdk)"
#endif
#if defined(__i386__) && defined(_TIME_BITS) && _TIME_BITS == 64
#error "callers of the SDK on i386 use the C library's 32-bit time_t, as the SDK and the box's libraries do"
#endif

#endif
