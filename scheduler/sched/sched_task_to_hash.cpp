// VEMOSchedTaskToHash: the stored key/value form of a task.
#include <string.h>

#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"
#include "vemo_sched_parm.h"
#include "vlibc_encoding.h"

namespace {

constexpr size_t kNumberText = 4096;
constexpr size_t kEncodedCmd = 32768;

}  // namespace

extern "C" int VEMOSchedTaskToHash(SzHash **ppHash, const VEMO_SCHED_TASK *pTask)
try {
    if (!VEMO_ARG_OK(((void *)0) != ppHash, 0)) return -1;
    if (!VEMO_ARG_OK(((void *)0) != *ppHash, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    VLIBCSzHashClear(*ppHash);
    for (int row = 0; row < VEMO_SCHED_PARM_COUNT; row++) {
        const vemo::SchedParm &parm = vemo::parm_table[row];
        if (!parm.stored) continue;
        const void *field = parm.Field(pTask);
        std::string value;
        if (parm.enumList) {
            const char *name = VEMOSchedEnumToName(parm.enumList, *static_cast<const int32_t *>(field));
            if (!name) continue;  // a value without a name is left out
            value = name;
        } else if (parm.ToHashStr) {
            char text[kNumberText] = "";
            if (parm.ToHashStr(field, text, sizeof text - 1) < 0) {
                VEMO_LOG("parm_table[%d].ToHashStr failed.", row);
                return -1;
            }
            value = text;
        } else {
            const char *text = static_cast<const char *>(field);
            value.assign(text, strnlen(text, parm.size));
        }
        if (VLIBCSzHashSetValue(ppHash, parm.key, value.c_str()) < 0) {
            VEMO_LOG_ERRSTATE("Set hash value failed. key:[%s], val:[%s]. ", parm.key, value.c_str());
            return -1;
        }
    }

    const char *cmd = VLIBCSzHashGetValue(*ppHash, "cmd");
    if (!cmd) {
        VEMO_LOG("Failed to get cmd in hash");
        return -1;
    }
    std::vector<char> encoded(kEncodedCmd, '\0');
    if (!VEMOEncodingBase64Encode(cmd, strlen(cmd), encoded.data(), encoded.size(), 0, 1)) {
        VEMO_LOG_ERRSTATE("Base64 encoding failed. [%s] ", cmd);
        return -1;
    }
    if (VLIBCSzHashSetValue(ppHash, "cmd", encoded.data()) < 0) {
        VEMO_LOG_ERRSTATE("set hash failed. key:[cmd], val:[%s] ", encoded.data());
        return -1;
    }

    // The stored form is one line per value: newlines become blanks.
    SzHash *hash = *ppHash;
    for (int i = 0; i < hash->nSlots; i++) {
        if (!hash->slots[i].key) continue;
        for (char *p = hash->slots[i].value; *p; p++) {
            if (*p == '\n') *p = ' ';
        }
    }
    return 0;
}
VEMO_GUARD_END(-1)
