// VEMOSchedDateCompare: the order of two dates by year, month and day.
#include "private/vemo_log.h"
#include "vemo_sched.h"

// Compares year, then month, then day as unsigned values, and the first difference decides:
// 2024/2/1 comes after 2023/12/31. Hour, minute and weekday play no part; a null pointer gives -1.
extern "C" int VEMOSchedDateCompare(const VEMO_SCHED_DATE *pDate1, const VEMO_SCHED_DATE *pDate2)
{
    if (!VEMO_ARG_OK(((void *)0) != pDate1, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pDate2, 0)) return -1;
    const unsigned a[] = {unsigned(pDate1->year), unsigned(pDate1->month), unsigned(pDate1->day)};
    const unsigned b[] = {unsigned(pDate2->year), unsigned(pDate2->month), unsigned(pDate2->day)};
    for (int i = 0; i < 3; i++) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}
