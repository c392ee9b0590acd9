// Schedule lines of /etc/crontab: the line of a command, the rewrite around
// it and the signal that makes crond read the file again.
#include "network/vemo_cronline.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_lock_bits.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_crontab.h"

namespace vemo::cron {
namespace {

// The longest pid file text that is read.
constexpr size_t kPidTextMax = 32;

// The pid in the text: decimal digits with optional blanks and one line end
// around them; 0 for any other text.
pid_t ParsePid(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) i++;
    long long pid = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++, digits++) {
        pid = pid * 10 + (text[i] - '0');
        // Tested after each digit, so a long run of digits returns here before pid can overflow;
        // 2147483647 is still accepted.
        if (pid > 0x7fffffff) return 0;
    }
    if (digits == 0) return 0;
    std::string_view rest = WithoutLineEnd(text.substr(i));
    // Trailing text makes the whole pid invalid: "812 " gives 812, while "812 900" gives 0.
    for (char c : rest)
        if (!IsBlank(c)) return 0;
    return static_cast<pid_t>(pid);
}

// True when the command begins with the old task runner as a word of its own.
bool NamesOldRunner(std::string_view command)
{
    constexpr std::string_view kOld = VEMO_SCHED_TASK_RUNNER_OLD;
    // The character after the name must be a blank, or a longer program name that merely starts
    // the same would be rewritten too. The size test comes first so that the index stays inside
    // the view.
    return command.substr(0, kOld.size()) == kOld && (command.size() == kOld.size() || IsBlank(command[kOld.size()]));
}

}  // namespace

std::string WithTaskRunner(std::string line)
{
    const std::string_view command = CommandField(line);
    if (!NamesOldRunner(command)) return line;
    // The command is a view into line, so the pointer difference is its offset there. The
    // replacement can move the text, so the view must not be used after it.
    line.replace(static_cast<size_t>(command.data() - line.data()), sizeof VEMO_SCHED_TASK_RUNNER_OLD - 1,
                 VEMO_SCHED_TASK_RUNNER);
    return line;
}

// Brings a search key into the form that lines are compared in: leading blanks go and the old
// runner becomes the current one, so either spelling finds the same line.
std::string TaskRunnerKey(std::string_view key)
{
    while (!key.empty() && IsBlank(key.front())) key.remove_prefix(1);
    if (!NamesOldRunner(key)) return std::string(key);
    return VEMO_SCHED_TASK_RUNNER + std::string(key.substr(sizeof VEMO_SCHED_TASK_RUNNER_OLD - 1));
}

// The key must already have gone through TaskRunnerKey, because only the line is converted here. A
// line without the old runner is compared in place, which spares a copy.
bool LineHasKey(std::string_view line, std::string_view runnerKey)
{
    if (!NamesOldRunner(CommandField(line))) return CommandMatches(line, runnerKey);
    return CommandMatches(WithTaskRunner(std::string(line)), runnerKey);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Empty text counts as blank too.
bool IsBlankCommand(std::string_view text) { return text.find_first_not_of(" \t\v\f") == std::string_view::npos; }

// Returns 1 with the first matching line, 0 when none matches and -1 on failure; *line is written
// only for 1. The text is handed back as stored, so it may still name the old runner.
int FindLine(const char *path, std::string_view key, std::string *line)
{
    LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_SHARED, kCrontabLockSeconds);
    if (!lock.held()) return -1;
    const std::string runnerKey = TaskRunnerKey(key);
    UniqueFile fp(OpenTextFile(path));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    std::string text;
    while (ReadLine(fp.get(), text)) {
        if (LineHasKey(text, runnerKey)) {
            *line = std::string(WithoutNewline(text));
            return 1;
        }
    }
    // The loop can end on a read error as well as at the end of the file; without this test an
    // error would be reported as a missing line.
    if (ferror(fp.get())) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return 0;
}

// Works on the first line that matches the key. With kAppend no search is made, so a command that
// is already present gets a second line. *done names the planned step even if the rewrite then
// fails, so only the return value tells success.
int EditLine(const char *path, std::string_view key, std::string_view line, Edit edit, Done *done)
{
    *done = Done::kNothing;
    LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_EXCLUSIVE, kCrontabLockSeconds);
    if (!lock.held()) return -1;
    const std::string runnerKey = TaskRunnerKey(key);
    // A missing file holds no line to remove.
    struct stat st;
    if (edit == Edit::kRemove && EntryStat(path, &st) != 0 && errno == ENOENT) return 0;
    Done planned = Done::kNothing;
    const std::string added = WithTaskRunner(std::string(line)) + "\n";
    int ret = RewriteFile(path, [&](RewriteStreams &s) {
        // The lines are collected before anything is written, because the choice between replace,
        // append and discard is known only once the input has been read to its end.
        std::vector<std::string> lines;
        std::string text;
        long match = -1;
        while (s.ReadLine(text)) {
            if (match < 0 && edit != Edit::kAppend && LineHasKey(text, runnerKey))
                match = static_cast<long>(lines.size());
            // Kept lines move to the current runner as well, so editing one command also updates
            // the others. The match test has to come first, since text is moved from here.
            lines.push_back(WithTaskRunner(std::move(text)));
        }
        if (s.read_failed) return REWRITE_FAIL;
        if (edit == Edit::kRemove && match < 0) return REWRITE_DISCARD;
        planned = match < 0 ? Done::kAppended : (edit == Edit::kRemove ? Done::kRemoved : Done::kReplaced);
        for (size_t i = 0; i < lines.size(); i++) {
            if (static_cast<long>(i) == match) {
                // A removal just skips the matched line. For an append match is -1, which no index
                // equals, so the old lines are all kept.
                if (planned == Done::kReplaced && !s.Write(added)) return REWRITE_FAIL;
                continue;
            }
            if (!s.Write(lines[i])) return REWRITE_FAIL;
        }
        if (planned == Done::kAppended) {
            // A last line without a line end would run together with the new one: "a" followed by
            // "b" would become the single line "ab".
            if (!lines.empty() && !EndsLine(lines.back()) && !s.Write("\n")) return REWRITE_FAIL;
            if (!s.Write(added)) return REWRITE_FAIL;
        }
        return REWRITE_COMMIT;
    });
    *done = planned;
    return ret < 0 ? -1 : 0;
}

void SetMode(const char *path)
{
    // The file stays usable with its old mode; crond only needs to read it.
    (void)EntryChmod(path, 0644);
}

// Best effort, with no result for the caller: a pid file that cannot be opened ends it silently,
// while an unusable pid or a failed signal is logged.
void HupCrond()
{
    pid_t pid = 0;
    UniqueFd fd = OpenRegularNoFollow(VEMO_CROND_PID_PATH, O_RDONLY);
    if (!fd.valid()) return;
    if (fd.valid()) {
        char buf[kPidTextMax + 1];
        ssize_t n;
        do {
            n = read(fd.get(), buf, kPidTextMax);
        } while (n < 0 && errno == EINTR);
        if (n > 0) pid = ParsePid(std::string_view(buf, static_cast<size_t>(n)));
    }
    // The pid is 0 when nothing usable was read. Signalling 0 would reach the caller's own process
    // group and 1 is init, so both are kept away from kill.
    if (pid <= 1 || kill(pid, SIGHUP) != 0)
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to hup crond", __FILE_NAME__, __LINE__);
}

}  // namespace vemo::cron

namespace vemo::cron {
namespace {

constexpr int kAllDays = VEMO_SCHEDULE_EVERY_DAY;

// The weekday field: "*" for every day, else the set days joined by ",".
std::string WeekdayField(int mask)
{
    if (mask == kAllDays) return "*";
    std::string field;
    // Bit 0 stands for day 0: a mask of 42 has bits 1, 3 and 5 set and gives "1,3,5".
    for (int day = 0; day < 7; day++) {
        if (!(mask & (1 << day))) continue;
        if (!field.empty()) field += ',';
        field += std::to_string(day);
    }
    return field;
}

// The hour field: "first-last/step" for a repeated run, else the first hour.
std::string HourField(const VEMOSCHEDULE &s)
{
    // Hours 8 to 20 with step 4 give "8-20/4". With step 0 the last hour is dropped, so 8 to 20
    // becomes just "8".
    if (s.hourStep != 0 && s.firstHour != s.lastHour)
        return std::to_string(s.firstHour) + "-" + std::to_string(s.lastHour) + "/" + std::to_string(s.hourStep);
    return std::to_string(s.firstHour);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The command as a text, or false when it fills its whole field without a
// terminator, is empty or only blanks, or holds a line break.
bool CommandText(const VEMOSCHEDULE &s, std::string_view *out)
{
    size_t len = strnlen(s.szCommand, sizeof s.szCommand);
    if (len == 0 || len == sizeof s.szCommand) return false;
    *out = std::string_view(s.szCommand, len);
    return !HasLineBreak(*out) && !IsBlankCommand(*out);
}

}  // namespace

// Does no range checks; WriteSchedule makes them before it calls this. The result has no line end,
// which EditLine adds.
std::string ScheduleLine(const VEMOSCHEDULE &schedule)
{
    std::string_view command(schedule.szCommand, strnlen(schedule.szCommand, sizeof schedule.szCommand));
    return std::to_string(schedule.minute) + "\t" + HourField(schedule) + "\t*\t*\t" + WeekdayField(schedule.wdayMask) +
           "\troot\t" + std::string(command);
}

// Checks the record, builds its line and either appends it or lets crontab_update_crontab replace
// the line of the same command. Neither path signals crond, and func only labels log messages.
int WriteSchedule(const VEMOSCHEDULE *schedule, int append, const char *func)
{
    if (!schedule) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): PVEMOSCHEDULE is NULL", func, __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    const VEMOSCHEDULE &s = *schedule;
    std::string_view command;
    bool commandOk = CommandText(s, &command);
    // The mask needs at least one known day. The last hour is checked even for a single run, so
    // hour 8 with last hour 0 is refused although the step is 0.
    if (!(s.wdayMask & kAllDays) || !InRange(s.firstHour, 0, 23) || !InRange(s.lastHour, 0, 23) ||
        s.lastHour < s.firstHour || !InRange(s.hourStep, 0, 23) || !InRange(s.minute, 0, 59) || !commandOk) {
        // The command is shown up to a line break, which would end the log
        // line; such a command cannot be one line of the file.
        const std::string_view given(s.szCommand, strnlen(s.szCommand, sizeof s.szCommand));
        // Without a line break the search gives npos, and the minimum is then the whole length.
        const size_t shown = std::min(given.find_first_of("\r\n"), given.size());
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): time or command error %d,%d,%d,%d,%.*s", func, __LINE__, s.firstHour, s.minute,
                     s.hourStep, s.lastHour, static_cast<int>(shown), s.szCommand);
        if (HasLineBreak(given))
            VEMO_LOG_RAW(LOG_ERR, "%s(%d): the command holds a line break and cannot be one crontab line", func,
                         __LINE__);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }

    std::string line = ScheduleLine(s);
    if (append) {
        // This outer hold keeps the edit and the mode change together; the one inside EditLine
        // ends when that returns.
        LockBits lock(0, FILE_LOCK2_CRONTAB, FILE_LOCK_EXCLUSIVE, kCrontabLockSeconds);
        Done done;
        if (!lock.held() || EditLine(VEMO_CRONTAB_PATH, command, line, Edit::kAppend, &done) != 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                         VLIBCErrorStateCode());
            return -1;
        }
        SetMode(VEMO_CRONTAB_PATH);
        return 0;
    }
    std::string key(command);
    // The final 0 leaves crond unsignalled, so a caller that wants the change picked up at once
    // calls HupCrond afterwards.
    if (crontab_update_crontab(key.c_str(), line.c_str(), 0) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d): fail to set the schedule to /etc/crontab", func, __LINE__);
        return -1;
    }
    return 0;
}

}  // namespace vemo::cron
