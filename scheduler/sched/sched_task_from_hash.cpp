// VEMOSchedTaskFromHash: fills a task from its stored key/value form.
#include <stdio.h>
#include <string.h>

#include <memory>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_sched.h"
#include "vemo_sched_parm.h"
#include "vlibc_encoding.h"

extern "C" int VEMOSchedTaskFromHash(VEMO_SCHED_TASK *pTask, const SzHash *pHash)
try {
    if (!VEMO_ARG_OK(((void *)0) != pHash, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != pTask, 0)) return -1;
    const char *storedCmd = "";
    for (int row = 0; row < VEMO_SCHED_PARM_COUNT; row++) {
        const vemo::SchedParm &parm = vemo::parm_table[row];
        if (!parm.stored) continue;
        const char *text = VLIBCSzHashGetValue(pHash, parm.key);
        if (!text) {
            if (parm.required) {
                VEMO_LOG_ERRSTATE("Get hash value failed. key:[%s]. ", parm.key);
                return -1;
            }
            text = parm.defaultText;
        }
        void *field = parm.Field(pTask);
        if (parm.enumList) {
            const int value = VEMOSchedEnumFromName(parm.enumList, text);
            if (value != -1) *static_cast<int32_t *>(field) = value;  // unknown: kept
        } else if (parm.fnFromHashStr) {
            if (parm.fnFromHashStr(field, text) < 0) {
                VEMO_LOG("parm_table[%d].fnFromHashStr failed.", row);
                return -1;
            }
        } else if (row == vemo::kSchedParmCmd) {
            storedCmd = text;  // decoded below, from the whole stored text
        } else {
            // As "%s" into the field: cut to its size less the NUL.
            const size_t n = strnlen(text, parm.size - 1);
            memcpy(field, text, n);
            static_cast<char *>(field)[n] = '\0';
        }
    }

    // The command is stored in Base64; every command the field holds
    // (up to its size less the NUL) decodes back.
    constexpr size_t kCmdMax = sizeof pTask->szCmd - 1;
    std::unique_ptr<char[]> cmd(new char[kCmdMax]);
    size_t cbCmd = kCmdMax;
    if (!VEMOEncodingBase64Decode(storedCmd, strlen(storedCmd), cmd.get(), &cbCmd)) {
        VEMO_LOG_ERRSTATE("Base64 decoding failed. [%s] ", storedCmd);
        return -1;
    }
    memcpy(pTask->szCmd, cmd.get(), cbCmd);
    pTask->szCmd[cbCmd] = '\0';
    return 0;
}
VEMO_GUARD_END(-1)
