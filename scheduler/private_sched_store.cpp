// The crontab form of a task.
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_crontab.h"
#include "vemo_sched_backend.h"

namespace vemo {

// Turns a task into its /etc/crontab line in three steps: the fields the line needs are copied out
// of the full record, checked against their ranges, then printed. The printing step checks nothing
// itself, so a task has to pass the check first: a weekly task without a day would give an empty
// weekday field, and an unknown type would come out as a daily line.
SchedCronTask SchedCronOf(const VEMO_SCHED_TASK *t)
{
    SchedCronTask c{};
    c.id = t->id;
    c.state = t->state;
    c.type = t->type;
    memcpy(c.szWeek, t->szWeek, sizeof c.szWeek);
    c.startMonth = t->startMonth;
    c.startDay = t->startDay;
    c.runHour = t->runHour;
    c.runMin = t->runMin;
    c.repeatHour = t->repeatHour;
    c.lastWorkHour = t->lastWorkHour;
    return c;
}

bool SchedTaskCronValid(const SchedCronTask &task)
{
    const SchedCronTask *t = &task;
    const char *why = nullptr;
    const bool withDay =
        t->type == VEMO_SCHED_TYPE_ONCE || t->type == VEMO_SCHED_TYPE_MONTHLY || t->type == VEMO_SCHED_TYPE_YEARLY;
    const bool withMonth = t->type == VEMO_SCHED_TYPE_ONCE || t->type == VEMO_SCHED_TYPE_YEARLY;
    bool anyDay = false;
    for (int d = 0; d < 7 && t->szWeek[d]; d++) anyDay = anyDay || t->szWeek[d] != '0';
    if (t->runMin > 59) why = "run min";
    else if (t->runHour > 23) why = "run hour";
    else if (t->repeatHour > 23) why = "repeat hour";
    else if (t->repeatHour > 0 && t->lastWorkHour > 23) why = "last work hour";
    else if (withDay && (t->startDay < 1 || t->startDay > 31)) why = "start day";
    else if (withMonth && (t->startMonth < 1 || t->startMonth > 12)) why = "start month";
    else if (t->type == VEMO_SCHED_TYPE_WEEKLY && !anyDay) why = "week";
    else if (t->type < VEMO_SCHED_TYPE_ONCE || t->type > VEMO_SCHED_TYPE_YEARLY) why = "type";
    if (why) VEMO_LOG("Task [%ld] has no valid schedule: %s", (long)t->id, why);
    return why == nullptr;
}

std::string SchedTaskCronLine(const SchedCronTask &task)
{
    const SchedCronTask *t = &task;
    std::string line = std::to_string(t->runMin) + "\t";
    if (t->repeatHour == 0) {
        line += std::to_string(t->runHour);
    } else {
        // A last hour before the run hour is raised to it, which leaves a single run. Run hour 8,
        // repeat 4 and last hour 18 give "8,12,16".
        const unsigned last = t->lastWorkHour > t->runHour ? t->lastWorkHour : t->runHour;
        const char *sep = "";
        for (unsigned h = t->runHour; h <= last; h += t->repeatHour) {
            line += sep + std::to_string(h);
            sep = ",";
        }
    }
    line += "\t";
    switch (t->type) {
    case VEMO_SCHED_TYPE_ONCE:
    // The line has no field for a year, so both types print alike.
    case VEMO_SCHED_TYPE_YEARLY:
        line += std::to_string(t->startDay) + "\t" + std::to_string(t->startMonth) + "\t*\t";
        break;
    case VEMO_SCHED_TYPE_MONTHLY:
        line += std::to_string(t->startDay) + "\t*\t*\t";
        break;
    case VEMO_SCHED_TYPE_WEEKLY: {
        line += "*\t*\t";
        const char *sep = "";
        // The position in the string is cron's weekday number, 0 being Sunday: "0101010" gives
        // "1,3,5".
        for (int d = 0; d < 7 && t->szWeek[d]; d++) {
            if (t->szWeek[d] == '0') continue;
            line += sep + std::to_string(d);
            sep = ",";
        }
        line += "\t";
        break;
    }
    default:
        line += "*\t*\t*\t";
    }
    line += "root\t" VEMO_SCHED_TASK_RUNNER " --run id=" + std::to_string(t->id) + "\n";
    return line;
}

}  // namespace vemo
