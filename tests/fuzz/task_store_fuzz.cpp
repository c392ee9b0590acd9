// The task store: the first two lines of the input are a date ("YYYY/M/D")
// and a time ("H:MM") as the task forms send them, the next byte an id, the
// rest the persistent store. The store's tasks are then loaded and given
// their next trigger time, and a loaded task goes through its stored form.
#include <unistd.h>

#include "fuzz_kit.h"
#include "vemo_sched.h"
#include "vlibc_szhash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string date = in.Line();
    const std::string time = in.Line();
    const int32_t id = in.Byte() % 8;
    unlink("/tmp/scheduled_tasks");
    vemo::fuzz::WriteInput("/usr/vemo/etc/scheduled_tasks", in.Rest());

    VEMO_SCHED_DATE when = {};
    VEMOSchedDateParse(date.c_str(), &when);
    VEMOSchedTimeParse(time.c_str(), &when);

    VEMO_SCHED_TASK *task = VEMOSchedTaskAlloc();
    if (!task) return 0;
    if (VEMOSchedTaskLoad(id, task) == 0) {
        VEMOSchedTaskNextTriggerSet(task);
        SzHash *stored = VLIBCSzHashAlloc(0);
        if (stored && VEMOSchedTaskToHash(&stored, task) == 0) {
            VEMO_SCHED_TASK *back = VEMOSchedTaskAlloc();
            if (back) {
                VEMOSchedTaskFromHash(back, stored);
                VEMOSchedTaskFree(back);
            }
        }
        VLIBCSzHashFree(stored);
    }
    VEMOSchedTaskGetByID(id, task);
    VEMOSchedTaskFree(task);
    return 0;
}
