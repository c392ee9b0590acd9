// The parameter table of the task record (see vemo_sched_parm.h).
#include <string.h>

#include "vemo_sched_parm.h"

namespace vemo {
namespace {

// Text fields compare byte by byte, within their field.
template <size_t Size>
int TextCompare(const void *field1, const void *field2)
{
    // strncmp stops at Size, so a field without a terminator is not read past its end. With Size
    // as a template argument, each field width gets a function that still has the plain
    // two-pointer signature the table needs.
    return strncmp(static_cast<const char *>(field1), static_cast<const char *>(field2), Size);
}

// A signed row has size 0 and no name list. Its functions access the field as int32_t, so the
// field must have that type.
#define VEMO_SIGNED(key, stored, required, def, field)                                                            \
    {                                                                                                             \
        key, stored, required, def, offsetof(VEMO_SCHED_TASK, field), 0, nullptr, LongToHashStr, LongFromHashStr, \
            LongCompare                                                                                           \
    }
// Unsigned rows are all marked as stored, so the macro takes no argument for it.
#define VEMO_UNSIGNED(key, required, def, field)                                                                  \
    {                                                                                                             \
        key, true, required, def, offsetof(VEMO_SCHED_TASK, field), 0, nullptr, ULongToHashStr, ULongFromHashStr, \
            ULongCompare                                                                                          \
    }
// A text row carries the field's size and no conversion functions. The same sizeof bounds
// TextCompare, so a new field width in VEMO_SCHED_TASK reaches both.
#define VEMO_TEXT(key, stored, required, def, field)                                                           \
    {                                                                                                          \
        key, stored, required, def, offsetof(VEMO_SCHED_TASK, field), sizeof(VEMO_SCHED_TASK::field), nullptr, \
            nullptr, nullptr, TextCompare<sizeof(VEMO_SCHED_TASK::field)>                                      \
    }
// An enum row has a name list in place of conversion functions. LongCompare orders it by numeric
// value, not by name.
#define VEMO_ENUM(key, def, field, list)                                                               \
    {                                                                                                  \
        key, true, true, def, offsetof(VEMO_SCHED_TASK, field), 0, list, nullptr, nullptr, LongCompare \
    }

}  // namespace

// Describes each task field by key, flags, default text and offset, so that generic code can work
// on a field through its row number. VEMOSchedTaskCompare takes that number as an index, so moving
// a row changes what its callers compare: 0 is "id" and 30 is "type". Numeric and enum defaults
// are written as text too. "backend" and "next trigger time" are the two rows not marked as
// stored.
const SchedParm parm_table[VEMO_SCHED_PARM_COUNT] = {
    VEMO_SIGNED("id", true, true, "-1", id),
    VEMO_SIGNED("backend", false, false, "-1", backend),
    VEMO_SIGNED("can edit owner", true, false, "1", canEditOwner),
    VEMO_SIGNED("can edit name", true, false, "1", canEditName),
    VEMO_SIGNED("listable", true, false, "1", listable),
    VEMO_SIGNED("can run from ui", true, false, "1", canRunFromUI),
    VEMO_SIGNED("can delete from ui", true, false, "1", canDeleteFromUI),
    VEMO_SIGNED("can edit from ui", true, false, "1", canEditFromUI),
    VEMO_SIGNED("can run app same time", true, false, "1", canRunAppSameTime),
    VEMO_SIGNED("can run task same time", true, false, "0", canRunTaskSameTime),
    VEMO_SIGNED("simple edit form", true, false, "0", simpleEditForm),
    VEMO_UNSIGNED("owner", false, "0", owner),
    VEMO_UNSIGNED("start year", false, "2012", startYear),
    VEMO_UNSIGNED("start month", false, "1", startMonth),
    VEMO_UNSIGNED("start day", false, "1", startDay),
    VEMO_UNSIGNED("run hour", true, "0", runHour),
    VEMO_UNSIGNED("run min", true, "0", runMin),
    VEMO_UNSIGNED("repeat hour", false, "0", repeatHour),
    VEMO_UNSIGNED("last work hour", false, "0", lastWorkHour),
    VEMO_TEXT("name", true, true, "", szName),
    VEMO_TEXT("edit form", true, false, "", szEditForm),
    VEMO_TEXT("edit dialog", true, false, "VEMO.VUI.TaskScheduler.EditDialog", szEditDialog),
    VEMO_TEXT("app", true, true, "", szApp),
    VEMO_TEXT("app name", true, true, "", szAppName),
    VEMO_TEXT("app args", true, false, "", szAppArgs),
    VEMO_TEXT("action", true, true, "", szAction),
    VEMO_TEXT("week", true, false, "1111111", szWeek),
    VEMO_TEXT("cmd", true, true, "", szCmd),
    VEMO_TEXT("next trigger time", false, false, "", szNextTriggerTime),
    VEMO_ENUM("state", "enabled", state, VEMOSchedStateList),
    VEMO_ENUM("type", "daily", type, VEMOSchedTypeList),
};

// Breaks the build if VEMO_SCHED_PARM_COUNT changes, so that the constant, the rows and this
// number are updated together.
static_assert(sizeof parm_table / sizeof parm_table[0] == 31);

}  // namespace vemo
