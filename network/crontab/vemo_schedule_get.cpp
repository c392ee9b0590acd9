// VEMOScheduleGet: reads the schedule line of a command back into a record.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "network/vemo_cronline.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_crontab.h"

namespace {

// The widest hour or weekday field that is read.
constexpr size_t kFieldMax = 19;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The words of the line, split at runs of white space.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) i++;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A whole word of digits as a decimal number.
bool WordToInt(std::string_view word, int *out)
{
    uint64_t value = 0;
    if (!vemo::ParseDecimal(word, 0x7fffffff, value)) return false;
    *out = static_cast<int>(value);
    return true;
}

// The leading decimal number of a text, as atoi reads it.
int LeadingInt(std::string_view text) { return vemo::LeadingSignedInt(text); }

}  // namespace

extern "C" int VEMOScheduleGet(const char *szCommand, PVEMOSCHEDULE pSchedule)
try {
    if (!szCommand || !*szCommand || !pSchedule) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string line;
    int found = vemo::cron::FindLine(VEMO_CRONTAB_PATH, szCommand, &line);
    if (found < 0) {
        VEMO_LOGF("fail to get schedule line from /etc/crontab");
        return -1;
    }
    if (found == 0) return 0;  // 0x2000 is set

    // minute, hour, "*", "*", weekday, "root", command ...
    std::vector<std::string_view> w = Words(line);
    VEMOSCHEDULE s = *pSchedule;
    if (w.size() < 7 || !WordToInt(w[0], &s.minute) || w[2] != "*" || w[3] != "*" || w[5] != "root") {
        VEMO_LOGF("wday or hours field from /etc/crontab is empty ");
        VEMO_SET_ERR(VLIBERR_FORMAT);
        return -1;
    }
    std::string_view hours = w[1], wdays = w[4], command = w[6];
    if (wdays.size() > kFieldMax) {
        VEMO_LOGF("wday field format error. : %.*s", static_cast<int>(wdays.size()), wdays.data());
        VEMO_SET_ERR(VLIBERR_FORMAT);
        return -1;
    }

    // Weekdays: "*" or decimal days joined by ",".
    if (wdays == "*") {
        s.wdayMask = VEMO_SCHEDULE_EVERY_DAY;
    } else {
        s.wdayMask = 0;
        size_t start = 0;
        while (start <= wdays.size()) {
            size_t comma = wdays.find(',', start);
            if (comma == std::string_view::npos) comma = wdays.size();
            std::string_view item = wdays.substr(start, comma - start);
            if (!item.empty()) {
                int day = LeadingInt(item);
                if (day >= 0 && day <= 6) s.wdayMask |= 1 << day;
                else if (day != 7) VEMO_LOGF("wday field exceeded. : %d", day);
            }
            start = comma + 1;
        }
    }

    // Hours: "first-last/step", or one hour of at most two characters.
    std::string hourText(hours);
    if (hours.find('-') != std::string_view::npos && hours.find('/') != std::string_view::npos) {
        int first, last, step, used = 0;
        if (hours.size() > kFieldMax || sscanf(hourText.c_str(), "%d-%d/%d%n", &first, &last, &step, &used) != 3 ||
            static_cast<size_t>(used) != hours.size()) {
            VEMO_LOGF("hour field format error. : %s", hourText.c_str());
            VEMO_SET_ERR(VLIBERR_FORMAT);
            return -1;
        }
        s.firstHour = first;
        s.lastHour = last;
        s.hourStep = step;
    } else if (hours.size() > 2) {
        VEMO_LOGF("hour field format error. : %s", hourText.c_str());
        VEMO_SET_ERR(VLIBERR_FORMAT);
        return -1;
    } else {
        s.firstHour = s.lastHour = LeadingInt(hours);
        s.hourStep = 0;
    }
    if (s.firstHour < 0 || s.firstHour > 23 || s.lastHour < 0 || s.lastHour > 23 || s.hourStep < 0 || s.hourStep > 23 ||
        s.lastHour < s.firstHour) {
        VEMO_LOGF("hour field exceeded. : ");
        VEMO_SET_ERR(VLIBERR_FORMAT);
        return -1;
    }
    s.runsPerDay = s.hourStep ? (s.lastHour - s.firstHour) / s.hourStep + 1 : 1;

    // The first word of the command, cut to the field.
    size_t n = command.size() < sizeof s.szCommand - 1 ? command.size() : sizeof s.szCommand - 1;
    memcpy(s.szCommand, command.data(), n);
    s.szCommand[n] = '\0';
    *pSchedule = s;
    return 1;
}
VEMO_GUARD_END(-1)
