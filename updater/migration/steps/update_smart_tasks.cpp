// UpdateSmartTasks: turns the old S.M.A.R.T. test schedules into scheduled
// tasks and removes their crontab lines.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "private/vemo_cron_command.h"
#include "network/vemo_cronline.h"
#include "private/vemo_guarded.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "updater/migration/config_update_steps.h"
#include "vemo_crontab.h"
#include "vemo_disk.h"
#include "vemo_ebox.h"
#include "vemo_sched.h"

namespace {

// Reads the old schedule file line by line and saves one scheduled task for each line that parses;
// the others are remembered by number and by disk. The two disk lists then decide which crontab
// lines go, and the numbers decide which lines stay in the old file. Crontab and old file are
// changed only after the whole file was read and each parsed line was saved as a task, so an
// earlier failure leaves both as they were.
constexpr char kSmartTasks[] = "/usr/vemo/etc/smarttasks.info";
constexpr char kOldSmartCmd[] = "/usr/vemo/bin/smartctl";

struct FileClose {
    void operator()(FILE *fp) const { fclose(fp); }
};
struct TaskFree {
    void operator()(VEMO_SCHED_TASK *p) const { VEMOSchedTaskFree(p); }
};

struct SmartLine {
    char szDisk[16] = {};
    char szType[16] = {};
    unsigned int mask = 0;
    int hour = 0;
    int minute = 0;
};

// Empty text is refused, so a missing disk or type cannot pass as valid.
bool OnlyOf(const char *szText, bool (*ok)(char))
{
    if (!*szText) return false;
    for (const char *p = szText; *p; p++)
        if (!ok(*p)) return false;
    return true;
}

// One line "disk\ttype\tmask\thour:minute". The disk and the type go into a
// command and a JSON text, so they are held to [A-Za-z0-9/] and [a-z].
bool ParseLine(const std::string &line, SmartLine &out)
{
    // The width 15 leaves room for the terminator in the 16-byte fields; a longer disk or type
    // fails because the tab does not follow. The mask is read as hexadecimal:
    // "sda\tquick\t7f\t2:30" gives disk sda, type quick, mask 0x7f, hour 2 and minute 30.
    if (sscanf(line.c_str(), "%15[^\t\n]\t%15[^\t\n]\t%x\t%d:%d", out.szDisk, out.szType, &out.mask, &out.hour,
               &out.minute) != 5)
        return false;
    if (!OnlyOf(out.szDisk, [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
        }))
        return false;
    if (!OnlyOf(out.szType, [](char c) { return c >= 'a' && c <= 'z'; })) return false;
    // At least one of the seven day bits must be set, or the task would have no day to run on.
    return out.hour >= 0 && out.hour <= 23 && out.minute >= 0 && out.minute <= 59 && (out.mask & 0x7f) != 0;
}

// Builds the visible name from where the disk sits. When the path cannot be parsed, the container
// is another kind or the unit name cannot be read, the name falls back to the disk text, such as
// "Test on sda".
std::string TaskName(const char *szDisk)
{
    char szName[512];
    DISK_PATH_INFO info;
    memset(&info, 0, sizeof info);
    if (disk_path_parse(szDisk, &info) == 0) {
        if (info.container == DISK_CONTAINER_EUNIT) {
            // The unit lookup is given a full device path: sda becomes /dev/sda, while a text that
            // starts with a slash is used as it is.
            std::string path = szDisk[0] == '/' ? szDisk : std::string("/dev/") + szDisk;
            char szUnit[256] = {};
            if (ebox_disk_unit_name_get(path.c_str(), szUnit, sizeof szUnit) >= 0) {
                snprintf(szName, sizeof szName, "Test on %s disk %d", szUnit, info.diskIdx);
                return szName;
            }
        } else if (info.container == DISK_CONTAINER_ESATA) {
            return "Test on eSata";
        } else if (info.container == DISK_CONTAINER_INTERNAL) {
            snprintf(szName, sizeof szName, "Test on disk %d", info.diskIdx);
            return szName;
        }
    }
    snprintf(szName, sizeof szName, "Test on %s", szDisk);
    return szName;
}

// Fills and saves the task. The caller must have loaded the defaults into it first, since only
// some of its settings are written here. The disk and type go unescaped into the command and the
// JSON text, which relies on the character checks in ParseLine.
bool SaveTask(VEMO_SCHED_TASK *t, const SmartLine &s)
{
    char szAction[128], szCmd[512], szArgs[512];
    snprintf(szAction, sizeof szAction, "\"%s\"",
             strcmp(s.szType, "quick") == 0 ? "#smart:smart_desc_quick_sel#" : "#smart:smart_desc_extend_sel#");
    snprintf(szCmd, sizeof szCmd, "%s --type=%s --disk=sel %s", "/usr/vemo/bin/vemo_smart_test", s.szType, s.szDisk);
    snprintf(szArgs, sizeof szArgs, "{\"selected_disks\":\"%s\",\"test_range\":\"sel\",\"test_style\":\"%s\"}",
             s.szDisk, s.szType);
    // Bit i of the mask becomes character i of the week text: mask 0x05 gives "1010000". With all
    // seven bits set the task is made daily, otherwise weekly.
    std::string week(7, '0');
    for (int i = 0; i < 7; i++)
        if (s.mask & (1u << i)) week[i] = '1';

    if ((s.mask & 0x7f) == 0x7f) VEMOSchedTaskSetTypeDaily(t);
    else VEMOSchedTaskSetTypeWeekly(t);
    VEMOSchedTaskSetName(t, TaskName(s.szDisk).c_str());
    VEMOSchedTaskSetEnabled(t, 1);
    VEMOSchedTaskSetOwner(t, 0);
    VEMOSchedTaskSetWeek(t, week.c_str());
    VEMOSchedTaskSetRunHour(t, static_cast<uint32_t>(s.hour));
    VEMOSchedTaskSetRunMin(t, static_cast<uint32_t>(s.minute));
    VEMOSchedTaskSetRepeatHour(t, 0);
    VEMOSchedTaskSetLastWorkHour(t, static_cast<uint32_t>(s.hour));
    VEMOSchedTaskSetSimpleEditForm(t, 0);
    VEMOSchedTaskSetCanEditName(t, 1);
    VEMOSchedTaskSetCanEditOwner(t, 0);
    VEMOSchedTaskSetCanRunAppSameTime(t, 1);
    VEMOSchedTaskSetCanRunFromUI(t, 1);
    VEMOSchedTaskSetListable(t, 1);
    VEMOSchedTaskSetApp(t, "VEMO.VUI.TaskScheduler.SMART");
    VEMOSchedTaskSetAppName(t, "#smart:smart_toolbar_smart_test#");
    VEMOSchedTaskSetAppArgs(t, szArgs);
    VEMOSchedTaskSetAction(t, szAction);
    VEMOSchedTaskSetCmd(t, szCmd);
    if (VEMOSchedTaskSave(t) < 0) {
        VEMO_LOG_ERRSTATE("Save task failed. ");
        return false;
    }
    return true;
}

// The disk a line of the old file is for: its text up to the first tab
// (a line that cannot be read may still name its disk).
std::string DiskOf(const std::string &line)
{
    std::string disk = line.substr(0, line.find_first_of("\t\n"));
    // Without the /dev/ prefix, sda and /dev/sda compare equal; Names strips it from the crontab
    // words in the same way.
    return disk.starts_with("/dev/") ? disk.substr(5) : disk;
}

// True when a word of the crontab command names the disk (as "sda" or
// "/dev/sda").
bool Names(std::string_view command, const std::string &disk)
{
    // Two blanks in a row yield an empty word below, which an empty disk name would match.
    if (disk.empty()) return false;
    size_t at = 0;
    while (at < command.size()) {
        size_t end = command.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = command.size();
        std::string_view word = command.substr(at, end - at);
        if (word.starts_with("/dev/")) word.remove_prefix(5);
        if (word == disk) return true;
        at = end + 1;
    }
    return false;
}

bool NamesAny(std::string_view command, const std::vector<std::string> &disks)
{
    for (const std::string &d : disks)
        if (Names(command, d)) return true;
    return false;
}

// Removes the old S.M.A.R.T. lines of /etc/crontab (crond untold) in one
// rewrite. With lines of the old file skipped, a crontab line goes only
// when it is for a disk whose tests became tasks and for no skipped one:
// a skipped test keeps its schedule.
bool RemoveOldLines(const std::vector<std::string> &converted, const std::vector<std::string> &skipped)
{
    struct stat st;
    // Without a crontab there is nothing to remove, which counts as success.
    if (stat(VEMO_CRONTAB_PATH, &st) != 0 && errno == ENOENT) return true;
    // The lock is held until the function returns, so it covers the reading, the rewrite and the
    // chmod.
    vemo::LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_EXCLUSIVE, vemo::cron::kCrontabLockSeconds);
    if (!lock.held()) return false;
    int r = vemo::RewriteFile(VEMO_CRONTAB_PATH, [&](vemo::RewriteStreams &s) {
        bool dropped = false;
        std::string line;
        while (s.ReadLine(line)) {
            if (vemo::cron::CommandMatches(line, kOldSmartCmd)) {
                std::string_view command = vemo::cron::CommandField(line);
                // With sda converted and sdb skipped, a line naming only sda goes, while one
                // naming sdb, both or neither stays.
                if (skipped.empty() || (NamesAny(command, converted) && !NamesAny(command, skipped))) {
                    dropped = true;
                    continue;
                }
            }
            s.Write(line);
        }
        return dropped ? vemo::REWRITE_COMMIT : vemo::REWRITE_DISCARD;
    });
    if (r == 1) chmod(VEMO_CRONTAB_PATH, 0644);
    return r >= 0;
}

// Keeps only the skipped lines (numbered from 1) in the old file.
bool KeepSkippedLines(const std::set<int> &skipped)
{
    return vemo::RewriteFile(kSmartTasks, [&](vemo::RewriteStreams &s) {
               std::string line;
               int lineNo = 0;
               // The count must run as in UpdateSmartTasks, one per line read and starting at 1,
               // or the wrong lines would be kept.
               while (s.ReadLine(line))
                   if (skipped.count(++lineNo)) s.Write(line);
               // When every line was skipped the rewrite would equal the old file, so it is
               // discarded.
               return static_cast<int>(skipped.size()) == lineNo ? vemo::REWRITE_DISCARD : vemo::REWRITE_COMMIT;
           }) >= 0;
}

}  // namespace

extern "C" int UpdateSmartTasks(void)
try {
    std::unique_ptr<FILE, FileClose> fp(fopen(kSmartTasks, "re"));
    if (!fp) return 0;
    std::unique_ptr<VEMO_SCHED_TASK, TaskFree> task(VEMOSchedTaskAlloc());
    auto fail = [] {
        VEMO_LOG("Failed to move smarttasks.info to task scheduler");
        return -1;
    };
    if (!task) {
        VEMO_LOG_ERRSTATE("Failed to new task. ");
        return fail();
    }
    std::string line;
    int lineNo = 0;
    std::set<int> skipped;
    std::vector<std::string> convertedDisks, skippedDisks;
    for (;;) {
        // The same task object serves each line, so the defaults are loaded again before each
        // read; otherwise settings of the previous line could carry over.
        if (VEMOSchedTaskLoad(-1, task.get()) < 0) {
            VEMO_LOG_ERRSTATE("Load default task failed. ");
            return fail();
        }
        if (!vemo::ReadLine(fp.get(), line)) break;
        lineNo++;
        SmartLine s;
        if (!ParseLine(line, s)) {
            VEMO_LOG("%s line %d is no test schedule, skipped", kSmartTasks, lineNo);
            skipped.insert(lineNo);
            skippedDisks.push_back(DiskOf(line));
            continue;
        }
        // A failed save ends the step before the crontab or the old file is touched, so the old
        // schedules stay in force.
        if (!SaveTask(task.get(), s)) return fail();
        convertedDisks.push_back(DiskOf(s.szDisk));
    }
    // The lines after a read error have no task yet.
    if (ferror(fp.get())) {
        VEMO_LOG("Failed to read %s line %d", kSmartTasks, lineNo + 1);
        return fail();
    }
    // The old file is closed before it is removed or rewritten below.
    fp.reset();
    if (!RemoveOldLines(convertedDisks, skippedDisks))
        VEMO_LOG_ERRSTATE("Failed to remove %s in /etc/crontab.", kOldSmartCmd);
    if (skipped.empty()) {
        unlink(kSmartTasks);
    } else if (!KeepSkippedLines(skipped)) {
        VEMO_LOG_ERRSTATE("Failed to keep the skipped lines of %s", kSmartTasks);
    }
    return 0;
}
VEMO_GUARD_END(-1)
