// The stored key/value form of a task: writing it, reading it back, the
// value/name lists and the number converters.
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "testkit.h"
#include "vemo_sched.h"
#include "vlibc_encoding.h"
#include "vlibc_error.h"
#include "vlibc_szhash.h"

using namespace vemo::test;

namespace {

using Pairs = std::map<std::string, std::string>;

// Both halves start empty. The calloc zeroes padding as well as fields, and the byte by byte
// comparison in ReadsItBackWithDefaults depends on that: with plain malloc two equal tasks could
// still differ in their gaps.
struct Fixture {
    VEMO_SCHED_TASK *task = static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK)));
    SzHash *hash = VLIBCSzHashAlloc(0);
    ~Fixture()
    {
        VEMOSchedTaskFree(task);
        VLIBCSzHashFree(hash);
    }
};

// Walks the slots directly and skips those without a key. The sorted map makes comparisons
// independent of the order in which the hash keeps its entries.
Pairs ToPairs(const SzHash *hash)
{
    Pairs pairs;
    for (int i = 0; i < hash->nSlots; i++) {
        if (hash->slots[i].key) pairs[hash->slots[i].key] = hash->slots[i].value;
    }
    return pairs;
}

// Clears first, so that a key from an earlier load can't stand in for one a case leaves out. A
// failed ASSERT returns from this helper only; the calling test goes on with a partly filled hash.
void Load(SzHash **hash, const Pairs &pairs)
{
    VLIBCSzHashClear(*hash);
    for (const auto &[k, v] : pairs) ASSERT_GE(VLIBCSzHashSetValue(hash, k.c_str(), v.c_str()), 0);
}

// A task as a back end would fill it.
void FillTask(VEMO_SCHED_TASK *t)
{
    // The backend and the next trigger time have no key in the stored form. They get values here
    // so that a writer that stored them, or a reader that touched them, would be noticed.
    t->backend = -2;
    t->id = 3;
    t->owner = 1026;
    // The newline is deliberate: the writer must turn it into a blank.
    strcpy(t->szName, "Line1\nLine2");
    strcpy(t->szNextTriggerTime, "2013-05-10 08:00");
    t->state = VEMO_SCHED_STATE_ENABLED;
    t->type = VEMO_SCHED_TYPE_WEEKLY;
    strcpy(t->szWeek, "0100010");
    t->startYear = 2013;
    t->startMonth = 5;
    t->startDay = 10;
    t->runHour = 8;
    t->runMin = 15;
    t->repeatHour = 2;
    t->lastWorkHour = 12;
    strcpy(t->szEditDialog, "VEMO.VUI.TaskScheduler.EditDialog");
    strcpy(t->szEditForm, "form");
    t->simpleEditForm = 0;
    t->listable = 1;
    t->canEditName = 1;
    t->canEditOwner = 0;
    t->canRunAppSameTime = 1;
    t->canRunTaskSameTime = 0;
    t->canRunFromUI = 1;
    t->canDeleteFromUI = 1;
    t->canEditFromUI = 0;
    strcpy(t->szApp, "VEMO.VUI.TaskScheduler.SMART");
    strcpy(t->szAppName, "#schedule:smart#");
    strcpy(t->szAppArgs, "{\"a\":1}");
    strcpy(t->szAction, "#schedule:run#");
    strcpy(t->szCmd, "echo hi");
}

}  // namespace

TEST(SchedStoredForm, WritesTwentyNineKeys)
{
    Fixture f;
    FillTask(f.task);
    // A key that belongs to no task field. It has to be gone afterwards, which shows that the
    // writer empties the hash instead of adding to it.
    VLIBCSzHashSetValue(&f.hash, "stale", "gone");
    ASSERT_EQ(VEMOSchedTaskToHash(&f.hash, f.task), 0);
    const Pairs expected = {
        {"id", "3"},
        {"can edit owner", "0"},
        {"can edit name", "1"},
        {"listable", "1"},
        {"can run from ui", "1"},
        {"can delete from ui", "1"},
        {"can edit from ui", "0"},
        {"can run app same time", "1"},
        {"can run task same time", "0"},
        {"simple edit form", "0"},
        {"owner", "1026"},
        {"start year", "2013"},
        {"start month", "5"},
        {"start day", "10"},
        {"run hour", "8"},
        {"run min", "15"},
        {"repeat hour", "2"},
        {"last work hour", "12"},
        {"name", "Line1 Line2"},
        {"edit form", "form"},
        {"edit dialog", "VEMO.VUI.TaskScheduler.EditDialog"},
        {"app", "VEMO.VUI.TaskScheduler.SMART"},
        {"app name", "#schedule:smart#"},
        {"app args", "{\"a\":1}"},
        {"action", "#schedule:run#"},
        {"week", "0100010"},
        {"cmd", "ZWNobyBoaQ=="},
        {"state", "enabled"},
        {"type", "weekly"},
    };
    EXPECT_EQ(expected.size(), 29u);
    EXPECT_EQ(ToPairs(f.hash), expected);
    // The task itself keeps its newline and its command.
    EXPECT_STREQ(f.task->szName, "Line1\nLine2");
    EXPECT_STREQ(f.task->szCmd, "echo hi");

    // A carriage return stays; a state without a name leaves its key out.
    strcpy(f.task->szAppArgs, "a\r\nb\n");
    // No state has the value 7, so the name lookup fails. The writer still returns 0 and the
    // lookup's error code stays set, which is why the code is zeroed before the call. One key of
    // 29 is missing, leaving 28.
    f.task->state = 7;
    VLIBCErrorStateSetCode(0);
    ASSERT_EQ(VEMOSchedTaskToHash(&f.hash, f.task), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
    Pairs pairs = ToPairs(f.hash);
    EXPECT_EQ(pairs.size(), 28u);
    EXPECT_EQ(pairs.count("state"), 0u);
    // Each newline becomes exactly one blank, so the five characters stay five.
    EXPECT_EQ(pairs["app args"], "a\r b ");
}

TEST(SchedStoredForm, ReadsItBackWithDefaults)
{
    Fixture f;
    FillTask(f.task);
    ASSERT_EQ(VEMOSchedTaskToHash(&f.hash, f.task), 0);
    Fixture g;
    // Values that differ from those in f, to show that reading leaves both unstored fields as the
    // caller set them.
    g.task->backend = -3;
    strcpy(g.task->szNextTriggerTime, "N/A");
    ASSERT_EQ(VEMOSchedTaskFromHash(g.task, f.hash), 0);
    // Everything but the newline (a blank now) and the fields not stored.
    strcpy(f.task->szName, "Line1 Line2");
    f.task->backend = -3;
    // "N/A" and its terminator cover only four bytes of the old date. Without the memset the rest,
    // "-05-10 08:00", would stay behind the terminator and fail the byte comparison.
    memset(f.task->szNextTriggerTime, 0, sizeof f.task->szNextTriggerTime);
    strcpy(f.task->szNextTriggerTime, "N/A");
    // Comparing raw bytes covers the whole struct, so a field added later is checked without a
    // change here. On a mismatch the offset tells which field it is.
    const unsigned char *a = reinterpret_cast<const unsigned char *>(f.task);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(g.task);
    size_t firstDiff = 0;
    while (firstDiff < sizeof *f.task && a[firstDiff] == b[firstDiff]) firstDiff++;
    EXPECT_EQ(firstDiff, sizeof *f.task) << "first difference at offset " << firstDiff;

    // Only the required keys: the others take their defaults.
    Load(&f.hash, {{"id", "4"},
                   {"run hour", "1"},
                   {"run min", "2"},
                   {"name", "n"},
                   {"app", "a"},
                   {"app name", "an"},
                   {"action", "ac"},
                   {"cmd", ""},
                   {"state", "disabled"},
                   {"type", "once"}});
    // Filling with 0xff proves that defaults are really written. In a zeroed task, a default of 0
    // that was never set would pass unnoticed.
    memset(g.task, 0xff, sizeof *g.task);
    ASSERT_EQ(VEMOSchedTaskFromHash(g.task, f.hash), 0);
    const VEMO_SCHED_TASK *t = g.task;
    EXPECT_EQ(t->id, 4);
    EXPECT_EQ(t->canEditOwner, 1);
    EXPECT_EQ(t->canRunTaskSameTime, 0);
    EXPECT_EQ(t->simpleEditForm, 0);
    EXPECT_EQ(t->owner, 0u);
    EXPECT_EQ(t->startYear, 2012u);
    EXPECT_EQ(t->startMonth, 1u);
    EXPECT_EQ(t->startDay, 1u);
    EXPECT_EQ(t->repeatHour, 0u);
    EXPECT_STREQ(t->szWeek, "1111111");
    EXPECT_STREQ(t->szEditDialog, "VEMO.VUI.TaskScheduler.EditDialog");
    EXPECT_STREQ(t->szEditForm, "");
    EXPECT_STREQ(t->szCmd, "");
    EXPECT_EQ(t->state, VEMO_SCHED_STATE_DISABLED);
    EXPECT_EQ(t->type, VEMO_SCHED_TYPE_ONCE);
    EXPECT_EQ(t->backend, -1);  // not stored: untouched (0xff bytes)
}

TEST(SchedStoredForm, ReadFailuresAndOddValues)
{
    Fixture f;
    FillTask(f.task);
    ASSERT_EQ(VEMOSchedTaskToHash(&f.hash, f.task), 0);
    // Every case starts from this full set and changes one key, so a result can be put down to
    // that key alone.
    const Pairs good = ToPairs(f.hash);
    SyslogCapture log;

    struct Case {
        const char *key;
        const char *value;  // nullptr: the key is removed
        int result;
        const char *message;
    } cases[] = {
        {"name", nullptr, -1, "Get hash value failed. key:[name]."},
        {"cmd", nullptr, -1, "Get hash value failed. key:[cmd]."},
        {"owner", "12ab", -1, "parm_table[11].fnFromHashStr failed."},
        {"id", "12ab", 0, nullptr},
        {"owner", "-1", 0, nullptr},
        {"state", "Enabled", 0, nullptr},
        {"cmd", "ZWNob*Boa==", -1, "Base64 decoding failed. [ZWNob*Boa==]"},
        {"cmd", "ZW==ZWNo", -1, "Base64 decoding failed. [ZW==ZWNo]"},
        {"cmd", "ZWNob", -1, "Base64 decoding failed. [ZWNob]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(none)"));
        Pairs pairs = good;
        if (c.value) pairs[c.key] = c.value;
        else pairs.erase(c.key);
        Load(&f.hash, pairs);
        memset(f.task, 0, sizeof *f.task);
        // A value that reading "enabled" would replace, so an unknown state name can be seen to
        // leave the field alone.
        f.task->state = VEMO_SCHED_STATE_NOT_EXISTED;
        // Log and error code are reset for each case; otherwise a message or code from the one
        // before could satisfy the checks.
        log.Clear();
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(VEMOSchedTaskFromHash(f.task, f.hash), c.result);
        if (c.message) {
            EXPECT_TRUE(log.Contains(c.message)) << log.Joined();
        }
        // The unsigned converter rejects trailing text, but the digits before it are already
        // stored: "12ab" fails and leaves 12. After -1 the task can't be taken as unchanged.
        if (strcmp(c.key, "owner") == 0 && c.result < 0) {
            EXPECT_EQ(f.task->owner, 12u);
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_DATA);
        }
        // The signed converter is lenient: the same "12ab" gives 12 and counts as success.
        if (strcmp(c.key, "id") == 0) {
            EXPECT_EQ(f.task->id, 12);
        }
        // Names are matched with their case. The read still returns 0, so only the error code
        // tells that the state was not recognised.
        if (strcmp(c.key, "state") == 0) {
            EXPECT_EQ(f.task->state, VEMO_SCHED_STATE_NOT_EXISTED);
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
        }
        // "-1" wraps to the largest 32-bit value and is written back as that number, so the text
        // does not survive a round trip.
        if (c.value && strcmp(c.value, "-1") == 0) {
            EXPECT_EQ(f.task->owner, 4294967295u);
            ASSERT_EQ(VEMOSchedTaskToHash(&f.hash, f.task), 0);
            EXPECT_STREQ(VLIBCSzHashGetValue(f.hash, "owner"), "4294967295");
        }
    }
}

TEST(SchedStoredForm, CommandsOfEveryLengthTheFieldHoldsSurvive)
{
    Fixture f;
    FillTask(f.task);
    // 12285 bytes encode to 16380 characters, which fit with a terminator in 16384 bytes; 12286
    // encode to 16384, which do not. 16383 is the longest command the field holds, and 0 the
    // shortest.
    for (size_t len : {size_t(0), size_t(12285), size_t(12286), size_t(16383)}) {
        SCOPED_TRACE(len);
        std::string cmd(len, ' ');
        // A repeating pattern of 16 characters with quotes, a backslash and shell signs, to show
        // that none of them is altered on the way.
        for (size_t i = 0; i < len; i++) cmd[i] = "abc;|$()'\"\\ 0123"[i % 16];
        ASSERT_EQ(VEMOSchedTaskSetCmd(f.task, cmd.c_str()), 0);
        ASSERT_EQ(VEMOSchedTaskToHash(&f.hash, f.task), 0);
        // Base64 turns each started group of three bytes into four characters: 12286 gives 4096
        // groups, and 0 gives none.
        EXPECT_EQ(strlen(VLIBCSzHashGetValue(f.hash, "cmd")), (len + 2) / 3 * 4);
        Fixture g;
        ASSERT_EQ(VEMOSchedTaskFromHash(g.task, f.hash), 0);
        EXPECT_EQ(std::string(g.task->szCmd), cmd);
    }
    // A stored command that would not fit the field is refused, not cut.
    std::string big(16384, 'q');
    char encoded[32768];
    // One byte more than the field holds. The value is put into the hash directly, because it has
    // to reach the reader without passing through the setter. The encoder reports success with 1,
    // not 0.
    ASSERT_EQ(VEMOEncodingBase64Encode(big.data(), big.size(), encoded, sizeof encoded, 0, 0), 1);
    VLIBCSzHashSetValue(&f.hash, "cmd", encoded);
    SyslogCapture log;
    EXPECT_EQ(VEMOSchedTaskFromHash(f.task, f.hash), -1);
    EXPECT_TRUE(log.Contains("Base64 decoding failed."));
}

TEST(SchedStoredForm, ArgumentChecks)
{
    Fixture f;
    SyslogCapture log;
    // A valid address that holds a null pointer, to get past the first check and reach the second.
    SzHash *none = nullptr;
    struct Case {
        // The wrapper lets calls with different signatures share one table; the lookup that
        // returns a pointer has its null mapped to -1. Later arguments are often null too, so the
        // expected text also fixes which check comes first.
        std::function<int()> call;
        const char *condition;
    } cases[] = {
        {[&] { return VEMOSchedTaskToHash(nullptr, nullptr); }, "((void *)0) != ppHash"},
        {[&] { return VEMOSchedTaskToHash(&none, nullptr); }, "((void *)0) != *ppHash"},
        {[&] { return VEMOSchedTaskToHash(&f.hash, nullptr); }, "NULL != pTask"},
        {[&] { return VEMOSchedTaskFromHash(nullptr, nullptr); }, "((void *)0) != pHash"},
        {[&] { return VEMOSchedTaskFromHash(nullptr, f.hash); }, "NULL != pTask"},
        {[&] { return VEMOSchedEnumFromName(nullptr, nullptr); }, "((void *)0) != enum_list"},
        {[&] { return VEMOSchedEnumFromName(VEMOSchedStateList, nullptr); }, "NULL != szName"},
        {[&] { return VEMOSchedEnumToName(nullptr, 0) ? 0 : -1; }, "((void *)0) != enum_list"},
        {[&] { return LongFromHashStr(nullptr, "1"); }, "((void *)0) != private_data"},
        {[&] {
             uint32_t v = 0;
             return ULongToHashStr(&v, nullptr, 4);
         },
         "NULL != str"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        log.Clear();
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
        // The condition is matched as logged, including whether null appears as NULL or in its
        // expanded form. Rewording a check therefore means changing this table.
        EXPECT_TRUE(log.Contains(std::string("Invaild Argument (") + c.condition + ")=[0]")) << log.Joined();
    }
}

TEST(SchedStoredForm, EnumListsAndConverters)
{
    EXPECT_STREQ(VEMOSchedEnumToName(VEMOSchedStateList, 2), "NotExisted");
    EXPECT_STREQ(VEMOSchedEnumToName(VEMOSchedTypeList, 4), "yearly");
    VLIBCErrorStateSetCode(0);
    // One past the last type, "yearly" at 4.
    EXPECT_EQ(VEMOSchedEnumToName(VEMOSchedTypeList, 5), nullptr);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
    EXPECT_EQ(VEMOSchedEnumFromName(VEMOSchedTypeList, "monthly"), 3);
    EXPECT_EQ(VEMOSchedEnumFromName(VEMOSchedTypeList, "Monthly"), -1);

    struct {
        const char *text;
        int32_t value;
    } longs[] = {{"  -42x", -42}, {"+7", 7}, {"abc", 0}, {"", 0}};
    for (const auto &c : longs) {
        // Starts at 99 so that a 0 in the result must have been written. Text without digits gives
        // 0 and success, just like a stored zero.
        int32_t v = 99;
        EXPECT_EQ(LongFromHashStr(&v, c.text), 0) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    struct {
        const char *text;
        int result;
        // The value is checked on failure too: "12 " is refused for its trailing blank yet leaves
        // 12, while an empty string is accepted as 0.
        uint32_t value;
    } ulongs[] = {{"12", 0, 12}, {"", 0, 0}, {"12 ", -1, 12}, {"x", -1, 0}};
    for (const auto &c : ulongs) {
        uint32_t v = 99;
        EXPECT_EQ(ULongFromHashStr(&v, c.text), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    char buf[8];
    int32_t s = -123456;
    // A size of 5 leaves room for four characters and the terminator. The number is cut to "-123"
    // and the result is still 0, so callers must pass a large enough buffer.
    ASSERT_EQ(LongToHashStr(&s, buf, 5), 0);
    EXPECT_STREQ(buf, "-123");
    uint32_t u = 4294967295u;
    ASSERT_EQ(ULongToHashStr(&u, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "4294967");

    // Both comparers read the same bytes, one as signed and one as unsigned. Swapping them would
    // misorder values from 2147483648 up.
    int32_t a = -1, b = 1;
    EXPECT_EQ(LongCompare(&a, &b), -1);
    EXPECT_EQ(ULongCompare(&a, &b), 1);  // 0xffffffff above 1
    EXPECT_EQ(LongCompare(&b, &b), 0);
}
