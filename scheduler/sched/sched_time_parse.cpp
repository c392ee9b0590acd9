// VEMOSchedTimeParse: reads "H:MM" (hour of one or two digits) into a date.
#include <string_view>

#include "private/vemo_log.h"
#include "vemo_sched.h"
#include "vemo_sched_text.h"

extern "C" int VEMOSchedTimeParse(const char *szTimeOrg, VEMO_SCHED_DATE *pDate)
{
    if (!VEMO_ARG_OK(((void *)0) != szTimeOrg, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pDate, 0)) return -1;
    const std::string_view text(szTimeOrg);
    if (!vemo::SchedFieldsShape(text, 3, 5, ':', 1, 2)) {
        VEMO_LOG("Bad time format: [%s]", szTimeOrg);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    const size_t colon = text.find(':');
    pDate->hour = vemo::SchedPartValue(text.substr(0, colon));
    pDate->minute = vemo::SchedPartValue(text.substr(colon + 1));
    return 0;
}
