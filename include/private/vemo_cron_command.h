// The command field of a crontab schedule line ("minute hour day month
// weekday user command"): what the crontab writers use as a line's key and
// what readers of old schedules look at.
#ifndef VEMO_PRIVATE_CRON_COMMAND_H
#define VEMO_PRIVATE_CRON_COMMAND_H

#include <string_view>

namespace vemo::cron {

// A blank between the fields of a crontab line.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line without its line end ("\n", and a "\r" before it).
inline std::string_view WithoutLineEnd(std::string_view line)
{
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The command field of a schedule line: the text after the six time and
// user fields (runs of blanks separate them), without the line end. Empty
// for a comment line or a line with fewer fields.
std::string_view CommandField(std::string_view line);

// True when the line's command field is `key`, or begins with `key`
// followed by a blank. Blanks before the key are not compared.
bool CommandMatches(std::string_view line, std::string_view key);

}  // namespace vemo::cron

#endif
