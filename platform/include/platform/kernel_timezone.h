// The kernel's time zone (settimeofday with a zone and no time). It is
// global, not per namespace, and the first such call since boot with a
// non-zero offset shifts the system clock; so where the directory
// /run/vemo_platform exists (a test sandbox, a simulated box; never on a
// box) the minutes west are written to its file kernel_tz as "%d\n" and
// the kernel is not asked.
#ifndef VEMO_PLATFORM_KERNEL_TIMEZONE_H
#define VEMO_PLATFORM_KERNEL_TIMEZONE_H

#define VEMO_PLATFORM_DIR "/run/vemo_platform"
#define VEMO_PLATFORM_KERNEL_TZ "/run/vemo_platform/kernel_tz"

namespace vemo::platform {

// Sets the kernel's zone: minutes west of UTC, daylight-saving type
// `dstType`. 0, or -1 with errno set.
int SetKernelTimezone(int minutesWest, int dstType);

}  // namespace vemo::platform

#endif
