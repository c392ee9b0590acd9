// The task store's working copy and the crontab form of a task.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_crontab.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

namespace vemo {
namespace {

std::optional<std::string> ReadWhole(const char *path)
{
    FILE *fp = fopen(path, "re");
    if (!fp) return std::nullopt;
    std::string text, line;
    while (ReadLine(fp, line)) text += line;
    const bool bad = ferror(fp);
    fclose(fp);
    if (bad) return std::nullopt;
    return text;
}

}  // namespace

int SchedStoreSeed()
{
    struct stat st;
    if (lstat(VEMO_SCHED_WORK_PATH, &st) == 0) {
        if (FixedFileTrusted(st)) return 0;
        // Not a copy this system made: it does not count.
        if (unlink(VEMO_SCHED_WORK_PATH) != 0) {
            VEMO_LOG("Remove untrusted [%s] failed. %m", VEMO_SCHED_WORK_PATH);
            VEMO_SET_ERR(VLIBERR_REMOVE);
            return -1;
        }
    } else if (errno != ENOENT) {
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    if (access(VEMO_SCHED_STORE_PATH, F_OK) != 0) return 0;
    std::optional<std::string> text = ReadWhole(VEMO_SCHED_STORE_PATH);
    if (!text) {
        VEMO_LOG("Read [%s] failed. %m", VEMO_SCHED_STORE_PATH);
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    RewriteOptions opt;
    opt.create_missing = true;
    opt.create_mode = 0600;
    opt.create_apply_umask = false;
    if (RewriteFileContent(VEMO_SCHED_WORK_PATH, *text, opt) < 0) {
        VEMO_LOG("Seed [%s] from [%s] failed. " VEMO_ERR_FMT, VEMO_SCHED_WORK_PATH, VEMO_SCHED_STORE_PATH,
                 VEMO_ERR_ARGS);
        return -1;
    }
    return 0;
}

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
    case VEMO_SCHED_TYPE_YEARLY:
        line += std::to_string(t->startDay) + "\t" + std::to_string(t->startMonth) + "\t*\t";
        break;
    case VEMO_SCHED_TYPE_MONTHLY:
        line += std::to_string(t->startDay) + "\t*\t*\t";
        break;
    case VEMO_SCHED_TYPE_WEEKLY: {
        line += "*\t*\t";
        const char *sep = "";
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
