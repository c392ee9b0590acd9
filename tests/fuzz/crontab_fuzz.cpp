// Crontab lines: the first line of the input is the command asked for, the
// rest is /etc/crontab (in the sandbox). The command is then set, read back
// and removed.
#include <string.h>

#include "fuzz_kit.h"
#include "vemo_crontab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string command = in.Line();
    const uint8_t b = in.Byte();
    vemo::fuzz::WriteInput(VEMO_CRONTAB_PATH, in.Rest());

    VEMOSCHEDULE got = {};
    const int before = VEMOScheduleGet(command.c_str(), &got);
    VEMOSCHEDULE s = {};
    s.wdayMask = b & VEMO_SCHEDULE_EVERY_DAY;
    s.firstHour = b % 24;
    s.lastHour = 23;
    s.hourStep = b % 5;
    s.minute = b % 60;
    snprintf(s.szCommand, sizeof s.szCommand, "%s", command.c_str());
    const bool append = b & 0x80;
    if (VEMOScheduleSetNoHup(&s, append) == 0) {
        // A command that was written is found again: its line replaced the
        // first one of the command, or was appended. An appended line comes
        // after a line the command had already, which is the one read back,
        // and which may be one that cannot be read.
        VEMOSCHEDULE back = {};
        if ((!append || before >= 0) && VEMOScheduleGet(command.c_str(), &back) != 1) __builtin_trap();
    }
    VEMOScheduleRemoveNoHup(command.c_str());
    return 0;
}
