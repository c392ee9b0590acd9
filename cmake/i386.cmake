# The box's own target: 32-bit x86 Linux, built on an x86_64 Debian machine
# with the multilib compilers and the i386 development packages of the i386
# architecture (tools/dev deps adds them; tools/dev build32 uses this file).
#
# Time is 32 bits wide, as in the box's i386 libraries: the SDK hands records
# of those libraries (Berkeley DB's handles, the C library's stat and utime
# records) across, so its own time width must be theirs. The SDK's own records
# and stored fields carry times in fixed-width 64-bit fields, and a time that
# does not fit a 32-bit time_t fails with EOVERFLOW instead of wrapping.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686")
# (The compile flags reach every link line too.)

# Libraries and pkg-config files of the i386 architecture only; headers are
# shared by both architectures (Multi-Arch "same" packages), except those of
# Berkeley DB, whose i386 development package would replace the amd64 one:
# tools/dev deps extracts it into <build>/deps/libdb5.3-dev instead.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64)
set(FIND_LIBRARY_USE_LIB64_PATHS OFF)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(VEMO_TARGET_I386 ON)

# The tests run where the kernel runs i386 programs; on a kernel without
# 32-bit emulation, under qemu-user, with nothing registered in the kernel
# (the test kit runs the programs a test starts through it as well).
if(NOT DEFINED VEMO_I386_EMULATOR)
  # The i386 dynamic loader is itself a program of the target.
  execute_process(COMMAND /lib/ld-linux.so.2 --version
                  RESULT_VARIABLE vemo_i386_native OUTPUT_QUIET ERROR_QUIET)
  if(vemo_i386_native EQUAL 0)
    set(VEMO_I386_EMULATOR "" CACHE STRING "Runs i386 programs (empty: the kernel runs them)")
  else()
    find_program(VEMO_QEMU_I386 qemu-i386 REQUIRED)
    set(VEMO_I386_EMULATOR ${VEMO_QEMU_I386} CACHE STRING "Runs i386 programs (empty: the kernel runs them)")
  endif()
endif()
