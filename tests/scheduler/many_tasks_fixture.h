// What the many-task case of many_tasks_test.cpp gives: /etc/crontab, the
// size and 64-bit FNV-1a digest of the store (both copies), and the task
// list (the count, then id/name of each task in list order).
#ifndef VEMO_TESTS_MANY_TASKS_FIXTURE_H
#define VEMO_TESTS_MANY_TASKS_FIXTURE_H

#include <stddef.h>

// clang-format off
inline const char *const kManyTasksCrontab =
    "SHELL=/bin/sh\n"
    "5 4 * * * root /bin/true\n"
    "0\t0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=1\n"
    "30\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=2\n"
    "3\t2\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=3\n"
    "14\t2\t3\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=4\n"
    "21\t3,7,11,15,19\t4\t4\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=5\n"
    "35\t5\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=6\n"
    "7\t12\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=7\n"
    "7\t12\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=7\n"
    "49\t7\t8\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=9\n"
    "56\t8\t9\t9\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=10\n"
    "3\t9,14,19\t10\t10\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=11\n"
    "12\t12\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=12\n"
    "12\t5\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=12\n"
    "31\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=13\n"
    "59\t2\t2\t3\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=14\n"
    "10\t10\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=15\n"
    "17\t11\t*\t*\t0,6\troot\t/usr/vemo/bin/vemoschedtask --run id=16\n"
    "24\t12,15,18,21\t13\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=17\n"
    "38\t14\t15\t3\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=18\n"
    "45\t15,16,17,18,19,20\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=19\n"
    "52\t16\t*\t*\t1,2,3,4,5\troot\t/usr/vemo/bin/vemoschedtask --run id=20\n"
    "21\t12\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=21\n"
    "6\t18\t19\t7\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=22\n"
    "13\t19\t20\t8\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=23\n"
    "27\t21\t*\t*\t0,6\troot\t/usr/vemo/bin/vemoschedtask --run id=25\n"
    "41\t23\t24\t12\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=26\n"
    "48\t0,5,10,15,20\t25\t1\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=27\n"
    "55\t1\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=28\n"
    "2\t2\t*\t*\t1,2,3,4,5\troot\t/usr/vemo/bin/vemoschedtask --run id=29\n"
    "16\t4\t1\t5\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=31\n"
    "23\t5\t2\t6\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=32\n"
    "30\t6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=33\n"
    "44\t8\t5\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=34\n"
    "51\t9,13,17,21\t6\t10\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=35\n"
    "5\t11\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=37\n"
    "12\t12,14,16,18,20,22\t*\t*\t1,2,3,4,5\troot\t/usr/vemo/bin/vemoschedtask --run id=38\n"
    "19\t13\t10\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=39\n"
    "32\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=40\n"
    "26\t14\t11\t3\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=41\n"
    "33\t15,20\t12\t4\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=42\n"
    "33\t0\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=43\n"
    "0\t12\t*\t*\t*\troot\t/usr/vemo/bin/vemoschedtask --run id=60\n";
// Bytes in the persistent store once BuildStore is done. One number serves both copies, since the
// test first compares the working copy with the persistent one. It is checked apart from the
// digest because it tells something the digest cannot: whether bytes were gained or lost, and how
// many.
constexpr size_t kManyTasksStoreSize = 22597;
// Catches what the size misses, such as two lines that changed places. It does not show where the
// difference lies; the crontab and the list, kept as full text, help with that. Any wanted change
// to the stored form, even in quoting or key order, needs a new size and a new digest together.
// The value is above the largest signed 64-bit number, hence the unsigned type and suffix.
constexpr unsigned long long kManyTasksStoreDigest = 16990177258824615312ull;
// The list has 46 tasks but the crontab 42 lines, because the disabled tasks 8, 24, 30 and 36 are
// listed without getting a line. Ids 7 and 12 appear twice: the header [7] is repeated, and the
// section [100] also carries id 12. Tasks 2, 13 and 40 took ids freed by deletes, and 43 was the
// next free one. Names that end in a blank are followed by the separating blank, so the double
// blanks count. The pieces are joined as they stand and may break inside a name.
inline const char *const kManyTasksList =
    "46: 43/Task 43 40/Task 40 13/Task 13 2/Task 2 12/Edited \"12\" 60/Edited \"60\" 42/#hash 41/[bra"
    "cket] 39/=eq= 38/plain name 37/a\" 36/ blank ends  35/\"quoted\" 34/Task 34 33/[bracket] 32/=eq="
    " 31/plain name 30/a\" 29/ blank ends  28/\"quoted\" 27/Task 27 26/#hash 25/=eq= 24/plain name 23"
    "/a\" 22/ blank ends  21/Edited \"21\" 20/Task 20 19/#hash 18/[bracket] 17/plain name 16/a\" 15/ "
    "blank ends  10/Task 10 8/[bracket] 6/=eq= 5/a\" 4/ blank ends  1/Task 1 14/Old 14 11/\"quoted\" "
    "9/#hash 3/Old 3 7/Edited \"7\" 12/Old 12 7/Edited \"7\"";
// clang-format on

#endif
