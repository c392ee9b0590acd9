// What the expansion-unit operations share: the model table, the
// error-handling question and the locked register sequences of the chips.
#ifndef VEMO_EBOX_PRIVATE_H
#define VEMO_EBOX_PRIVATE_H

#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "private/vemo_log.h"
#include "vemo_ebox.h"

namespace vemo::ebox {

constexpr const char *kModelPrefix = "Vemotrix-";
constexpr const char *kUnknownModel = "Unknown";
constexpr const char *kGpioFile = "vemo_pm_gpio";
constexpr const char *kInfoFile = "vemo_pm_info";

enum class ChipKind { kNone, k3xxx, k9705 };

// The chip kind named by a deviceid text.
inline ChipKind KindOf(const char *szDeviceId)
{
    if (strstr(szDeviceId, "3726") || strstr(szDeviceId, "3826")) return ChipKind::k3xxx;
    if (strstr(szDeviceId, "9705")) return ChipKind::k9705;
    return ChipKind::kNone;
}

struct Model {
    const char *full;  // what UniqueGet answers
    int baysPerChip;
    int fans;
};

// In this order: a name is looked up by its leading part.
constexpr Model kModels[] = {
    {"Vemotrix-ZK4", 4, 1},    {"Vemotrix-ZK4A", 4, 1},  {"Vemotrix-ZK4B", 4, 3},   {"Vemotrix-ZK12A", 3, 4},
    {"Vemotrix-ZK12AP", 3, 4}, {"Vemotrix-ZK12B", 3, 4}, {"Vemotrix-ZK12BP", 3, 4}, {"Vemotrix-ZT5", 5, 1},
    {"Vemotrix-ZT5A", 5, 1},   {"Vemotrix-ZT5B", 5, 2},  {"Vemotrix-ZT12A", 3, 4},  {"Vemotrix-ZT2B", 2, 1},
};

// The table row of a full model name: compared over the smaller of the
// name's length and the row's length plus one. NULL for none.
inline const Model *FindModel(const char *szFull)
{
    size_t len = strlen(szFull);
    if (len == 0) return nullptr;
    for (const Model &m : kModels) {
        size_t n = strlen(m.full) + 1;
        if (strncmp(szFull, m.full, len < n ? len : n) == 0) return &m;
    }
    return nullptr;
}

// True when the bare model (the Unique key) is one of `models`.
inline bool IsOneOf(const char *szModel, std::initializer_list<const char *> models)
{
    for (const char *m : models)
        if (strcmp(szModel, m) == 0) return true;
    return false;
}

// The full model name through the UniqueGet slot ("" without it).
inline std::string FullModel(EBOX_HANDLE *h)
{
    char sz[64] = "";
    if (!h->UniqueGet) return "";
    h->UniqueGet(h, sz, sizeof sz);
    return sz;
}

// True when the full model name is "Vemotrix-" + one of `models`.
inline bool FullIsOneOf(const std::string &full, std::initializer_list<const char *> models)
{
    size_t n = strlen(kModelPrefix);
    if (full.compare(0, n, kModelPrefix) != 0) return false;
    return IsOneOf(full.c_str() + n, models);
}

// The host's error-handling state through slot 17 (normal without it).
enum class HostState { kNormal, kInError, kUnknown };
inline HostState StateOf(EBOX_HANDLE *h)
{
    if (!h->ErrorProcessGet) return HostState::kNormal;
    int blInError = 0;
    if (!h->ErrorProcessGet(h, &blInError)) return HostState::kUnknown;
    return blInError ? HostState::kInError : HostState::kNormal;
}

inline void SetErr(int code, const SourcePos &pos) { VLIBCErrorStateSet(code, pos.file, pos.line); }

// What an operation of a unit answers while its host is not in its normal
// state, and the code it sets then (0: none).
struct HostGateAnswer {
    int inError;  // the host is handling an error
    int unknown;  // the host's state cannot be read
    int inErrorCode = 0;
    int unknownCode = 0;
};

// The host-state gate of an operation: true to go on (the host is normal);
// false with *pAnswer the operation's answer from `a`, its code set at the
// caller's position.
inline bool HostGate(EBOX_HANDLE *h, const HostGateAnswer &a, int *pAnswer, const SourcePos &pos)
{
    int code = 0;
    switch (StateOf(h)) {
    case HostState::kInError:
        *pAnswer = a.inError;
        code = a.inErrorCode;
        break;
    case HostState::kUnknown:
        *pAnswer = a.unknown;
        code = a.unknownCode;
        break;
    case HostState::kNormal:
        return true;
    }
    if (code) SetErr(code, pos);
    return false;
}

// The host-state gate of a setter: -1 to go on; 1 when the host is in
// error (nothing to set), 0 with 0x2A00 when its state is unknown.
inline int SetterGate(EBOX_HANDLE *h, const SourcePos &pos)
{
    int answer = -1;
    HostGate(h, {.inError = 1, .unknown = 0, .unknownCode = VLIBERR_STEP_FAILED}, &answer, pos);
    return answer;
}

// The host-state gate of a getter: true to go on; false with *pAnswer the
// getter's answer: `inError` while the host is in error handling, -1 with
// 0x2A00 when its state is unknown.
inline bool GetterGate(EBOX_HANDLE *h, int inError, int *pAnswer, const SourcePos &pos)
{
    return HostGate(h, {.inError = inError, .unknown = -1, .unknownCode = VLIBERR_STEP_FAILED}, pAnswer, pos);
}

// Takes and gives back the host's semaphore through the handle's slots.
inline int Take(EBOX_HANDLE *h) { return h->Wait ? h->Wait(h) : ebox_3xxx_wait(h); }
inline int Give(EBOX_HANDLE *h) { return h->Signal ? h->Signal(h) : ebox_3xxx_signal(h); }

// Writes the output words in turn, pausing `usec` between two, and stops at
// the first write that fails. 1 when all were written.
inline int WriteSequence(EBOX_HANDLE *h, std::initializer_list<unsigned int> words, useconds_t usec)
{
    int ret = 0;
    bool first = true;
    for (unsigned int w : words) {
        if (!first) usleep(usec);
        first = false;
        ret = ebox_gpio_info_set(h, w, 0);
        if (!ret) break;
    }
    return ret;
}

// A 3726/3826 setter's sequence: under the semaphore, rebuild the output
// word, let `change` alter it and write it whole. A failed wait or signal
// is logged ("Wait fail", "Signal fail") and, with `blCodes`, also set as
// 0x2A00. 1 when the word was written.
template <typename Change>
int Update3xxx(EBOX_HANDLE *h, Change change, const SourcePos &pos, bool blCodes = false)
{
    if (!Take(h)) {
        syslog(LOG_ERR, "%s:%d Wait fail", pos.file, pos.line);
        if (blCodes) SetErr(VLIBERR_STEP_FAILED, pos);
        return 0;
    }
    int ret = 0;
    int word = ebox_3xxx_all_input_info_get(h);
    if (word >= 0) {
        unsigned int w = static_cast<unsigned int>(word);
        change(w);
        ret = ebox_gpio_info_set(h, w, 0);
    }
    if (!Give(h)) {
        syslog(LOG_ERR, "%s:%d Signal fail", pos.file, pos.line);
        if (blCodes) SetErr(VLIBERR_STEP_FAILED, pos);
    }
    return ret;
}

// The command bits of a 9705 register; false (with 0x2D00 for an empty
// slot, 0x2A00 for a register the chip lacks) when there are none.
inline bool Command9705(EBOX_HANDLE *h, unsigned int reg, unsigned int *pCmd, const SourcePos &pos)
{
    if (!h->GpioCmdGet) {
        SetErr(VLIBERR_EBOX_NO_OPERATION, pos);
        return false;
    }
    *pCmd = h->GpioCmdGet(h, reg);
    if (*pCmd == EBOX_GPIO_CMD_NONE) {
        SetErr(VLIBERR_STEP_FAILED, pos);
        return false;
    }
    return true;
}

// A 9705 setter's sequence on one register: under the semaphore, read it,
// let `change` alter the 8-bit value and write the command bits OR-ed with
// it. Failures set 0x2A00. 1 when written.
template <typename Change>
int Update9705(EBOX_HANDLE *h, unsigned int reg, unsigned int cmd, Change change, const SourcePos &pos)
{
    if (!Take(h)) {
        SetErr(VLIBERR_STEP_FAILED, pos);
        return 0;
    }
    int ret = 0;
    unsigned int value = 0;
    if (ebox_gpio_info_get(reg, h, &value, 0)) {
        value &= 0xFF;
        change(value);
        ret = ebox_gpio_info_set(h, cmd | (value & 0xFF), 0);
    }
    if (!ret) SetErr(VLIBERR_STEP_FAILED, pos);
    if (!Give(h)) SetErr(VLIBERR_STEP_FAILED, pos);
    return ret;
}

// One bit of a locked register read (getters): 0/1, or -1.
inline int ReadBit(EBOX_HANDLE *h, unsigned int reg, unsigned int bit)
{
    unsigned int value = 0;
    if (!ebox_gpio_info_get(reg, h, &value, 1)) return -1;
    return (value >> bit) & 1u;
}

// A getter of one register bit behind GetterGate: the gate's answer, or the
// bit (0/1), or -1 with 0x2A00 when the register cannot be read.
inline int GatedBit(EBOX_HANDLE *h, int inError, unsigned int reg, unsigned int bit, const SourcePos &pos)
{
    int answer = 0;
    if (!GetterGate(h, inError, &answer, pos)) return answer;
    int value = ReadBit(h, reg, bit);
    if (value < 0) SetErr(VLIBERR_STEP_FAILED, pos);
    return value;
}

}  // namespace vemo::ebox

#endif
