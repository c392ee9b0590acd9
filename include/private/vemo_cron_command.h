// The command field of a crontab schedule line ("minute hour day month
// weekday user command"): what the crontab writers use as a line's key and
// what readers of old schedules look at.
#ifndef VEMO_PRIVATE_CRON_COMMAND_H
#define VEMO_PRIVATE_CRON_COMMAND_H

#include <string_view>

namespace vemo::cron {

// The command field of a schedule line: the text after the six time and
// user fields (runs of blanks separate them), without the line end. Empty
// for a comment line or a line with fewer fields.
std::string_view CommandField(std::string_view line);

// True when the line's command field is `key`, or begins with `key`
// followed by a blank. Blanks before the key are not compared.
bool CommandMatches(std::string_view line, std::string_view key);

}  // namespace vemo::cron

#endif
