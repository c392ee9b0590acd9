// VEMOSchedDateParse: reads "YYYY/M/D" (month of one or two digits) into a date.
#include <string_view>

#include "private/vemo_log.h"
#include "vemo_sched.h"
#include "vemo_sched_text.h"

// Checks the overall shape first, then uses the second slash to cut out month and day. In
// "2024/3/15" it is at 6, so the month is "3" and the day "15"; 7 means a two-digit month. Only
// year, month and day are written, without a range check.
extern "C" int VEMOSchedDateParse(const char *szDateOrg, VEMO_SCHED_DATE *pDate)
{
    if (!VEMO_ARG_OK(((void *)0) != szDateOrg, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pDate, 0)) return -1;
    const std::string_view text(szDateOrg);
    size_t second = std::string_view::npos;
    if (vemo::SchedFieldsShape(text, 8, 10, '/', 4, 4)) second = text.find('/', 5);
    if (second != 6 && second != 7) {
        VEMO_LOG("Bad date format: [%s]", szDateOrg);
        VEMO_SET_ERR(VLIBERR_BAD_DATA);
        return -1;
    }
    pDate->year = vemo::SchedPartValue(text.substr(0, 4));
    pDate->month = vemo::SchedPartValue(text.substr(5, second - 5));
    pDate->day = vemo::SchedPartValue(text.substr(second + 1));
    return 0;
}
