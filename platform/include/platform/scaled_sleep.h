// Every sleep and time-out of the storage code goes through here. On a box
// the times are what the caller asks; while /run/vemo_platform/time_scale
// exists (the sandbox, the simulated box) they are divided by the positive
// number it holds, so a 30-second poll can pass in a few milliseconds.
#ifndef VEMO_PLATFORM_SCALED_SLEEP_H
#define VEMO_PLATFORM_SCALED_SLEEP_H

namespace vemo::platform {

inline constexpr const char *kTimeScaleFile = "/run/vemo_platform/time_scale";

// The time in milliseconds that a wait of `ms` lasts here (the file read on
// every call; a missing, empty, zero, negative or unreadable number: `ms`).
unsigned long long ScaledMilliseconds(unsigned long long ms);

// Sleeps ScaledMilliseconds(ms), resuming after signals.
void ScaledSleepMs(unsigned long long ms);

}  // namespace vemo::platform

#endif
