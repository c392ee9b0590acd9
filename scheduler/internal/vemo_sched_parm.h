// The parameter table of the task record: for every field its key in the
// stored form, whether it is stored and required, its default text, its
// size (texts), its value/name list (state, type), its converters and its
// comparison. The row numbers are part of the interface (sort by row).
#ifndef VEMO_SCHED_PARM_H
#define VEMO_SCHED_PARM_H

#include <stddef.h>

#include "vemo_sched.h"

namespace vemo {

struct SchedParm {
    const char *key;
    bool stored;
    bool required;
    const char *defaultText;
    size_t offset;  // of the field inside VEMO_SCHED_TASK
    size_t size;    // text fields; 0 for numbers
    const VEMO_SCHED_ENUM *enumList;
    int (*ToHashStr)(const void *field, char *str, size_t cbStr);
    int (*fnFromHashStr)(void *field, const char *str);
    int (*compare)(const void *field1, const void *field2);

    void *Field(VEMO_SCHED_TASK *task) const { return reinterpret_cast<char *>(task) + offset; }
    const void *Field(const VEMO_SCHED_TASK *task) const { return reinterpret_cast<const char *>(task) + offset; }
};

extern const SchedParm parm_table[VEMO_SCHED_PARM_COUNT];

// Row numbers that code refers to by name.
constexpr int kSchedParmCmd = 27;

}  // namespace vemo

#endif
