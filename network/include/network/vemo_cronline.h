// Schedule lines of /etc/crontab: finding the line of a command, rewriting
// the file around it, and telling crond to read the file again.
#ifndef VEMO_PRIVATE_CRONLINE_H
#define VEMO_PRIVATE_CRONLINE_H

#include <string>
#include <string_view>

#include "private/vemo_cron_command.h"
#include "vemo_crontab.h"

namespace vemo::cron {

// How long a writer of /etc/crontab waits for its lock bit
// (FILE_LOCK2_CRONTAB, taken exclusive by every writer and shared by the
// readers; a writer of the task store takes the store's bit first).
constexpr int kCrontabLockSeconds = 30;

// The line with the task runner in place of its old path in /tmp when its
// command is the old runner (a task line of an older build); any other
// line as it is.
std::string WithTaskRunner(std::string line);

// The key of a command as the writers store it: a command that names the
// old task runner names the runner (WithTaskRunner's rule), any other as
// it is. Lines are found, replaced and removed by this key, and each line
// is looked at as WithTaskRunner gives it.
std::string TaskRunnerKey(std::string_view key);

// True when the line, as WithTaskRunner gives it, has the command of a key
// made by TaskRunnerKey (CommandMatches).
bool LineHasKey(std::string_view line, std::string_view runnerKey);

// True when the text holds a carriage return or a line feed.
bool HasLineBreak(std::string_view text);

// True when the text is empty or holds nothing but blanks (spaces, tabs,
// vertical tabs, form feeds): such a command names no line.
bool IsBlankCommand(std::string_view text);

// Reads the first line of `path` whose command matches `key` (through
// TaskRunnerKey and LineHasKey) into `line` (without its line end, as the
// file holds it), under the crontab's lock bit held shared. 1 found; 0 none (0x2000); -1 the file cannot be
// read (0x0900 open, 0x0A00 read).
int FindLine(const char *path, std::string_view key, std::string *line);

enum class Edit {
    kReplaceOrAppend,  // replace the key's line, or append when there is none
    kAppend,           // append whether or not the key has a line
    kRemove            // remove the key's line (none: nothing changes)
};

// What the edit came to, for the caller's messages.
enum class Done { kNothing, kReplaced, kAppended, kRemoved };

// One safe rewrite of `path`, under the crontab's lock bit held exclusive,
// that applies the edit (`line` is unused for kRemove; the key's line is
// found as FindLine finds it). Every other line is copied byte for byte, but for the old task
// runner, which WithTaskRunner replaces (in the new line too); an appended line
// never joins a last line that lacks its line end; removing from a file
// that does not exist changes nothing. 0 with *done set, or -1
// (the rewrite's code; *done tells what the failed write was for, kNothing
// when the file could not be read).
int EditLine(const char *path, std::string_view key, std::string_view line, Edit edit, Done *done);

// The line of a schedule, as "%d\t%s\t*\t*\t%s\troot\t%s" of the minute,
// the hour field, the weekday field and the command (no line end).
std::string ScheduleLine(const VEMOSCHEDULE &schedule);

// The setters' work: validates the schedule (messages name `func`), writes
// its line (appended with `append`, else in place of the command's line)
// and sets mode 0644. 0, or -1.
int WriteSchedule(const VEMOSCHEDULE *schedule, int append, const char *func);

// Sets the file's mode to 0644.
void SetMode(const char *path);

// Sends SIGHUP to crond when /var/run/crond.pid is a regular file holding a
// pid above 1. A failure is logged and otherwise ignored.
void HupCrond();

}  // namespace vemo::cron

#endif
