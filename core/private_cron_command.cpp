// The command field of a crontab schedule line, shared by the crontab
// writers of the services and the migration steps that read old schedules.
#include "private/vemo_cron_command.h"

#include "private/vemo_keyfile.h"

namespace vemo::cron {
namespace {

// The fields before the command: minute, hour, day of month, month,
// weekday, user.
constexpr int kFieldsBeforeCommand = 6;

}  // namespace

std::string_view CommandField(std::string_view line)
{
    if (IsCommentLine(line)) return {};
    line = WithoutLineEnd(line);
    size_t i = 0;
    for (int field = 0; field < kFieldsBeforeCommand; field++) {
        while (i < line.size() && IsBlank(line[i])) i++;
        if (i >= line.size()) return {};
        while (i < line.size() && !IsBlank(line[i])) i++;
    }
    while (i < line.size() && IsBlank(line[i])) i++;
    return line.substr(i);
}

bool CommandMatches(std::string_view line, std::string_view key)
{
    // The command field begins after the blanks that end the user field, so
    // blanks before a command (as a caller may have written it) are no part
    // of what it is compared with.
    while (!key.empty() && IsBlank(key.front())) key.remove_prefix(1);
    if (key.empty()) return false;
    std::string_view command = CommandField(line);
    if (command.size() < key.size() || command.compare(0, key.size(), key) != 0) return false;
    return command.size() == key.size() || IsBlank(command[key.size()]);
}

}  // namespace vemo::cron
