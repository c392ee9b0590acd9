// The task record through its setters and getters, its argument checks,
// releasing tasks and lists, and sorting task lists.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_sched.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// calloc leaves each field zero and `next` null, so the tests start from known values without the
// defaults of a real allocation, and a single task is already a complete list.
VEMO_SCHED_TASK *NewTask() { return static_cast<VEMO_SCHED_TASK *>(calloc(1, sizeof(VEMO_SCHED_TASK))); }

// Frees the task when the test scope ends, including when a failed ASSERT returns early.
struct TaskHolder {
    VEMO_SCHED_TASK *task = NewTask();
    ~TaskHolder() { VEMOSchedTaskFree(task); }
};

// Reads one text through its getter. It uses EXPECT because gtest's ASSERT macros need a function
// that returns void.
std::string Text(int (*get)(char *, size_t, const VEMO_SCHED_TASK *), const VEMO_SCHED_TASK *task)
{
    // The buffer is larger than the longest text read here, 4095 bytes, and filled with 'x', so a
    // getter that forgets the terminator shows up as trailing x characters.
    std::vector<char> buf(20000, 'x');
    EXPECT_EQ(get(buf.data(), buf.size(), task), 0);
    return buf.data();
}

}  // namespace

TEST(SchedTaskAccessors, EveryNumberAndTextGoesInAndComesOut)
{
    TaskHolder h;
    VEMO_SCHED_TASK *t = h.task;

    // Each row ties a setter and a getter to a field by a pointer to member. Checking the field
    // between the two calls catches a pair that agrees with itself but uses the wrong field.
    struct UnsignedCase {
        int (*set)(VEMO_SCHED_TASK *, uint32_t);
        int (*get)(uint32_t *, const VEMO_SCHED_TASK *);
        uint32_t VEMO_SCHED_TASK::*field;
        uint32_t value;
    } unsignedCases[] = {
        {VEMOSchedTaskSetOwner, VEMOSchedTaskGetOwner, &VEMO_SCHED_TASK::owner, 1026},
        {VEMOSchedTaskSetStartYear, VEMOSchedTaskGetStartYear, &VEMO_SCHED_TASK::startYear, 2013},
        {VEMOSchedTaskSetStartMonth, VEMOSchedTaskGetStartMonth, &VEMO_SCHED_TASK::startMonth, 12},
        {VEMOSchedTaskSetStartDay, VEMOSchedTaskGetStartDay, &VEMO_SCHED_TASK::startDay, 31},
        {VEMOSchedTaskSetRunHour, VEMOSchedTaskGetRunHour, &VEMO_SCHED_TASK::runHour, 23},
        {VEMOSchedTaskSetRunMin, VEMOSchedTaskGetRunMin, &VEMO_SCHED_TASK::runMin, 59},
        {VEMOSchedTaskSetRepeatHour, VEMOSchedTaskGetRepeatHour, &VEMO_SCHED_TASK::repeatHour, 3},
        {VEMOSchedTaskSetLastWorkHour, VEMOSchedTaskGetLastWorkHour, &VEMO_SCHED_TASK::lastWorkHour, 4294967295u},
    };
    for (const auto &c : unsignedCases) {
        // The values differ from row to row, so the value alone names the failing row.
        SCOPED_TRACE(c.value);
        ASSERT_EQ(c.set(t, c.value), 0);
        EXPECT_EQ(t->*c.field, c.value);
        // Zero is not a value in the table, so a getter that returns 0 without writing its output
        // fails the check.
        uint32_t out = 0;
        ASSERT_EQ(c.get(&out, t), 0);
        EXPECT_EQ(out, c.value);
    }

    // Id appears twice so that both a positive value and -1, the mark of a new task, are seen to
    // survive with their sign.
    struct SignedCase {
        int (*set)(VEMO_SCHED_TASK *, int32_t);
        int (*get)(int32_t *, const VEMO_SCHED_TASK *);
        int32_t VEMO_SCHED_TASK::*field;
        int32_t value;
    } signedCases[] = {
        {VEMOSchedTaskSetID, VEMOSchedTaskGetID, &VEMO_SCHED_TASK::id, 17},
        {VEMOSchedTaskSetID, VEMOSchedTaskGetID, &VEMO_SCHED_TASK::id, -1},
        {VEMOSchedTaskSetBackend, VEMOSchedTaskGetBackend, &VEMO_SCHED_TASK::backend, -3},
    };
    for (const auto &c : signedCases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(c.set(t, c.value), 0);
        EXPECT_EQ(t->*c.field, c.value);
        int32_t out = 0;
        ASSERT_EQ(c.get(&out, t), 0);
        EXPECT_EQ(out, c.value);
    }

    // The first row goes through `state`, which has a third value besides disabled and enabled, so
    // the enabled flag shares its storage with "does not exist".
    struct FlagCase {
        int (*set)(VEMO_SCHED_TASK *, int);
        int (*get)(int *, const VEMO_SCHED_TASK *);
        int32_t VEMO_SCHED_TASK::*field;
    } flagCases[] = {
        {VEMOSchedTaskSetEnabled, VEMOSchedTaskGetEnabled, &VEMO_SCHED_TASK::state},
        {VEMOSchedTaskSetListable, VEMOSchedTaskGetListable, &VEMO_SCHED_TASK::listable},
        {VEMOSchedTaskSetCanEditName, VEMOSchedTaskGetCanEditName, &VEMO_SCHED_TASK::canEditName},
        {VEMOSchedTaskSetCanEditOwner, VEMOSchedTaskGetCanEditOwner, &VEMO_SCHED_TASK::canEditOwner},
        {VEMOSchedTaskSetSimpleEditForm, VEMOSchedTaskGetSimpleEditForm, &VEMO_SCHED_TASK::simpleEditForm},
        {VEMOSchedTaskSetCanRunAppSameTime, VEMOSchedTaskGetCanRunAppSameTime, &VEMO_SCHED_TASK::canRunAppSameTime},
        {VEMOSchedTaskSetCanRunTaskSameTime, VEMOSchedTaskGetCanRunTaskSameTime, &VEMO_SCHED_TASK::canRunTaskSameTime},
        {VEMOSchedTaskSetCanRunFromUI, VEMOSchedTaskGetCanRunFromUI, &VEMO_SCHED_TASK::canRunFromUI},
        {VEMOSchedTaskSetCanDeleteFromUI, VEMOSchedTaskGetCanDeleteFromUI, &VEMO_SCHED_TASK::canDeleteFromUI},
        {VEMOSchedTaskSetCanEditFromUI, VEMOSchedTaskGetCanEditFromUI, &VEMO_SCHED_TASK::canEditFromUI},
    };
    // Flag rows carry no value of their own, so the trace gives the row number instead.
    for (size_t i = 0; i < sizeof flagCases / sizeof flagCases[0]; i++) {
        const auto &c = flagCases[i];
        SCOPED_TRACE(i);
        // value in -> field -> value out; only exactly 1 means yes.
        const int rows[][3] = {{1, 1, 1}, {0, 0, 0}, {2, 0, 0}, {-1, 0, 0}};
        for (const auto &r : rows) {
            ASSERT_EQ(c.set(t, r[0]), 0);
            EXPECT_EQ(t->*c.field, r[1]);
            // -5 is neither yes nor no, so an output left untouched cannot pass for an answer.
            int out = -5;
            ASSERT_EQ(c.get(&out, t), 0);
            EXPECT_EQ(out, r[2]);
        }
        // A flag holding 2 (as a stored form may leave it) reads as no.
        t->*c.field = 2;
        int out = -5;
        ASSERT_EQ(c.get(&out, t), 0);
        EXPECT_EQ(out, 0);
    }

    // The size comes from the field itself, so the expected cut follows when an array in the
    // record changes its length.
    struct TextCase {
        int (*set)(VEMO_SCHED_TASK *, const char *);
        int (*get)(char *, size_t, const VEMO_SCHED_TASK *);
        size_t size;
    } textCases[] = {
        {VEMOSchedTaskSetEditDialog, VEMOSchedTaskGetEditDialog, sizeof t->szEditDialog},
        {VEMOSchedTaskSetEditForm, VEMOSchedTaskGetEditForm, sizeof t->szEditForm},
        {VEMOSchedTaskSetName, VEMOSchedTaskGetName, sizeof t->szName},
        {VEMOSchedTaskSetAppArgs, VEMOSchedTaskGetAppArgs, sizeof t->szAppArgs},
        {VEMOSchedTaskSetAppName, VEMOSchedTaskGetAppName, sizeof t->szAppName},
        {VEMOSchedTaskSetApp, VEMOSchedTaskGetApp, sizeof t->szApp},
        {VEMOSchedTaskSetWeek, VEMOSchedTaskGetWeek, sizeof t->szWeek},
        {VEMOSchedTaskSetCmd, VEMOSchedTaskGetCmd, sizeof t->szCmd},
        {VEMOSchedTaskSetAction, VEMOSchedTaskGetAction, sizeof t->szAction},
    };
    for (const auto &c : textCases) {
        SCOPED_TRACE(c.size);
        // Seven characters plus the terminator fit even the week field, the shortest text that
        // this has to suit.
        ASSERT_EQ(c.set(t, "0101010"), 0);
        EXPECT_EQ(Text(c.get, t), "0101010");
        // A text one byte longer than the field keeps size - 1 bytes.
        const std::string longer(c.size, 'a');
        // For the week field of 8 bytes, eight 'a' characters go in and seven come out. The call
        // still returns 0: cutting is not an error.
        ASSERT_EQ(c.set(t, longer.c_str()), 0);
        EXPECT_EQ(Text(c.get, t), longer.substr(0, c.size - 1));
        // An empty text must replace the long one before it; it is a value, not a request to leave
        // the field alone.
        ASSERT_EQ(c.set(t, ""), 0);
        EXPECT_EQ(Text(c.get, t), "");
    }
    // Eight week characters keep seven; 5000 name bytes keep 4095.
    VEMOSchedTaskSetWeek(t, "11111110");
    EXPECT_EQ(Text(VEMOSchedTaskGetWeek, t), "1111111");
    VEMOSchedTaskSetName(t, std::string(5000, 'n').c_str());
    EXPECT_EQ(Text(VEMOSchedTaskGetName, t).size(), 4095u);

    // The next trigger time is read only.
    strcpy(t->szNextTriggerTime, "2013-05-10 08:00");
    // There is no setter to pair with this getter here, so the field is filled directly.
    EXPECT_EQ(Text(VEMOSchedTaskGetNextTriggerTime, t), "2013-05-10 08:00");
}

TEST(SchedTaskAccessors, StateTypeAndNewness)
{
    TaskHolder h;
    VEMO_SCHED_TASK *t = h.task;
    int v = -5;

    // The state is set directly because the enabled setter stores just 0 or 1 and cannot produce
    // this value.
    t->state = VEMO_SCHED_STATE_NOT_EXISTED;
    ASSERT_EQ(VEMOSchedTaskGetEnabled(&v, t), 0);
    EXPECT_EQ(v, 0);
    // Although 2 is the number of the NotExisted state, the setter takes it as "not 1" and stores
    // disabled.
    VEMOSchedTaskSetEnabled(t, 2);
    EXPECT_EQ(t->state, VEMO_SCHED_STATE_DISABLED);

    struct {
        int (*set)(VEMO_SCHED_TASK *);
        int32_t type;
    } setters[] = {
        {VEMOSchedTaskSetTypeOnce, 0},    {VEMOSchedTaskSetTypeDaily, 1},  {VEMOSchedTaskSetTypeWeekly, 2},
        {VEMOSchedTaskSetTypeMonthly, 3}, {VEMOSchedTaskSetTypeYearly, 4},
    };
    // The position in this array must equal the type number of the matching setter, from once at 0
    // to yearly at 4, because the loop below compares k with the type.
    int (*is[])(int *, const VEMO_SCHED_TASK *) = {VEMOSchedTaskIsOnce, VEMOSchedTaskIsDaily, VEMOSchedTaskIsWeekly,
                                                   VEMOSchedTaskIsMonthly, VEMOSchedTaskIsYearly};
    for (const auto &s : setters) {
        SCOPED_TRACE(s.type);
        ASSERT_EQ(s.set(t), 0);
        EXPECT_EQ(t->type, s.type);
        // Each of the five questions is asked for each type. After the weekly setter, type 2, the
        // third one answers 1 and the other four answer 0.
        for (int k = 0; k < 5; k++) {
            ASSERT_EQ(is[k](&v, t), 0);
            EXPECT_EQ(v, k == s.type ? 1 : 0);
        }
    }
    // A type outside 0 to 4 is not an error: each question succeeds and answers no.
    t->type = 9;
    for (auto *f : is) {
        ASSERT_EQ(f(&v, t), 0);
        EXPECT_EQ(v, 0);
    }

    // Newness depends on the id being exactly -1; 0 already counts as the id of an existing task.
    VEMOSchedTaskSetID(t, -1);
    ASSERT_EQ(VEMOSchedTaskIsNew(&v, t), 0);
    EXPECT_EQ(v, 1);
    VEMOSchedTaskSetID(t, 0);
    ASSERT_EQ(VEMOSchedTaskIsNew(&v, t), 0);
    EXPECT_EQ(v, 0);
}

TEST(SchedTaskAccessors, TextBufferLimits)
{
    TaskHolder h;
    VEMOSchedTaskSetCmd(h.task, "echo hi");
    // Eight bytes are just enough for "echo hi" and its terminator, so the cuts below come from
    // the size passed in and not from the array.
    char buf[8];
    memset(buf, 'x', sizeof buf);
    // A size of 1 leaves room for the terminator alone: the call succeeds with an empty text.
    ASSERT_EQ(VEMOSchedTaskGetCmd(buf, 1, h.task), 0);
    EXPECT_STREQ(buf, "");
    // A size of 5 holds four characters and the terminator, which cuts "echo hi" to "echo".
    ASSERT_EQ(VEMOSchedTaskGetCmd(buf, 5, h.task), 0);
    EXPECT_STREQ(buf, "echo");
}

TEST(SchedTaskAccessors, MissingArgumentsAreRefusedInOrder)
{
    TaskHolder h;
    SyslogCapture log;
    // `condition` is the text of the check that must refuse the call. Where a row passes several
    // bad arguments, it fixes which check comes first: reading a text tests the buffer, then its
    // size, then the task. The two spellings of the null pointer are part of the logged text and
    // must match exactly.
    struct Case {
        std::function<int()> call;
        const char *condition;
    } cases[] = {
        {[] { return VEMOSchedTaskSetOwner(nullptr, 1); }, "((void *)0) != pTask"},
        {[] { return VEMOSchedTaskSetTypeOnce(nullptr); }, "((void *)0) != pTask"},
        {[] { return VEMOSchedTaskSetListable(nullptr, 1); }, "((void *)0) != pTask"},
        {[] { return VEMOSchedTaskFree(nullptr); }, "((void *)0) != pTask"},
        {[] { return VEMOSchedTaskSetName(nullptr, nullptr); }, "((void *)0) != szVal"},
        {[] { return VEMOSchedTaskSetName(nullptr, "x"); }, "NULL != pTask"},
        {[] { return VEMOSchedTaskGetOwner(nullptr, nullptr); }, "((void *)0) != pVal"},
        {[] {
             // A valid output gets past the first check, so the refusal has to come from the
             // missing task.
             uint32_t v;
             return VEMOSchedTaskGetOwner(&v, nullptr);
         },
         "NULL != pTask"},
        {[] { return VEMOSchedTaskIsNew(nullptr, nullptr); }, "((void *)0) != pVal"},
        {[] { return VEMOSchedTaskGetCmd(nullptr, 0, nullptr); }, "((void *)0) != szBuf"},
        {[] {
             // The buffer is valid and both the size and the task are bad; the size must be the
             // one reported.
             char b[4];
             return VEMOSchedTaskGetCmd(b, 0, nullptr);
         },
         "0 < cbBuf"},
        {[] {
             // With buffer and size in order, the task is the one argument left to refuse.
             char b[4];
             return VEMOSchedTaskGetCmd(b, sizeof b, nullptr);
         },
         "NULL != pTask"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        // Log and error code are reset for each case; otherwise a message or code left by the case
        // before could satisfy the checks.
        log.Clear();
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
        EXPECT_TRUE(log.Contains(std::string("Invaild Argument (") + c.condition + ")=[0]")) << log.Joined();
    }
    // A refused call changes nothing.
    VEMOSchedTaskSetName(h.task, "kept");
    // The buffer has room, but the size passed below is 0, which is refused although the task is
    // valid.
    char b[8] = "";
    EXPECT_EQ(VEMOSchedTaskGetName(b, 0, h.task), -1);
    EXPECT_EQ(VEMOSchedTaskSetName(h.task, nullptr), -1);
    // After the refused getter and the refused setter the name is still there: a null text does
    // not clear it, unlike an empty one.
    EXPECT_EQ(Text(VEMOSchedTaskGetName, h.task), "kept");
}

TEST(SchedTaskList, FreeReleasesTheWholeListAndEmptiesTheHead)
{
    VEMO_SCHED_TASK *head = nullptr;
    // Both an empty list and a missing head pointer are accepted, so callers need no check of
    // their own.
    VEMOSchedTaskListFree(&head);
    EXPECT_EQ(head, nullptr);
    VEMOSchedTaskListFree(nullptr);

    // Each task is put in front of the former head, which gives a chain of three that ends in a
    // null `next`.
    for (int i = 0; i < 3; i++) {
        VEMO_SCHED_TASK *t = NewTask();
        t->next = head;
        head = t;
    }
    VEMOSchedTaskListFree(&head);  // the leak checker of a sanitizer build sees the rest
    EXPECT_EQ(head, nullptr);
}

namespace {

// A list of tasks made by `fill` for each of n values, in that order.
VEMO_SCHED_TASK *MakeList(size_t n, const std::function<void(VEMO_SCHED_TASK *, size_t)> &fill)
{
    // `tail` points at the link to be filled next, at first `head` itself, so the first task needs
    // no special case. The zeroed `next` of the last task ends the list.
    VEMO_SCHED_TASK *head = nullptr, **tail = &head;
    for (size_t i = 0; i < n; i++) {
        VEMO_SCHED_TASK *t = NewTask();
        t->id = static_cast<int32_t>(i);
        // `fill` runs after the id is set to the position, so a case may replace the id.
        fill(t, i);
        *tail = t;
        tail = &t->next;
    }
    return head;
}

// Collects the ids from head to end; a null head gives an empty vector.
std::vector<int32_t> Ids(const VEMO_SCHED_TASK *head)
{
    std::vector<int32_t> ids;
    for (; head; head = head->next) ids.push_back(head->id);
    return ids;
}

// 0, k, 2k ... then 1, k + 1 ... below n: the positions grouped by
// position % k, each group in position order.
std::vector<int32_t> StridedPositions(int32_t n, int32_t k)
{
    // For n = 5 and k = 2 this gives 0, 2, 4, 1, 3. It is the order a stable sort must produce
    // when the key is position % k.
    std::vector<int32_t> out;
    for (int32_t r = 0; r < k; r++)
        for (int32_t i = r; i < n; i += k) out.push_back(i);
    return out;
}

// A descending sort is expected to be the exact mirror of the ascending one, equal keys included,
// so reversing the whole vector is enough.
std::vector<int32_t> Reversed(std::vector<int32_t> v) { return {v.rbegin(), v.rend()}; }

}  // namespace

TEST(SchedTaskList, SortsByAnyRowAscendingOrDescending)
{
    // In `order`, 1 means ascending and 0 descending. `fill` sets the key for a position, and `n`
    // must not exceed the number of values it indexes.
    struct Case {
        const char *key;
        std::function<void(VEMO_SCHED_TASK *, size_t)> fill;
        size_t n;
        int order;
        std::vector<int32_t> ids;  // list order by original position (= id unless set)
        // clang-format off
    } cases[] = {
        {"id", [](VEMO_SCHED_TASK *t, size_t i) { t->id = std::vector<int32_t>{5, 2, 9}[i]; }, 3, 1, {2, 5, 9}},
        {"id", [](VEMO_SCHED_TASK *t, size_t i) { t->id = std::vector<int32_t>{5, 2, 9}[i]; }, 3, 0, {9, 5, 2}},
        {"id", [](VEMO_SCHED_TASK *t, size_t i) { t->id = std::vector<int32_t>{5, -1, 9}[i]; }, 3, 1, {-1, 5, 9}},
        {"name", [](VEMO_SCHED_TASK *t, size_t i) { strcpy(t->szName, i ? "x10" : "x2"); }, 2, 1, {1, 0}},
        // By number: disabled 0, enabled 1, NotExisted 2 (by name it would be NotExisted first).
        {"state", [](VEMO_SCHED_TASK *t, size_t i) { t->state = std::vector<int32_t>{2, 1, 0}[i]; }, 3, 1, {2, 1, 0}},
        // Unsigned order: 4294967295 is the largest owner.
        {"owner", [](VEMO_SCHED_TASK *t, size_t i) { t->owner = std::vector<uint32_t>{4294967295u, 0, 7}[i]; }, 3, 1, {1, 2, 0}},
        // Equal run hours keep their order ascending and swap descending.
        {"run hour", [](VEMO_SCHED_TASK *t, size_t i) { t->runHour = std::vector<uint32_t>{8, 3, 8}[i]; }, 3, 1, {1, 0, 2}},
        {"run hour", [](VEMO_SCHED_TASK *t, size_t i) { t->runHour = std::vector<uint32_t>{8, 3, 8}[i]; }, 3, 0, {2, 0, 1}},
        // A list long enough to be merged in parts: equal keys still keep
        // their order (positions 0, 4, 8 ... have run hour 0, and so on).
        {"run hour", [](VEMO_SCHED_TASK *t, size_t i) { t->runHour = static_cast<uint32_t>(i % 4); }, 40, 1, StridedPositions(40, 4)},
        {"run hour", [](VEMO_SCHED_TASK *t, size_t i) { t->runHour = static_cast<uint32_t>(i % 4); }, 40, 0, Reversed(StridedPositions(40, 4))},
        // Rows that are not stored serve too.
        {"backend", [](VEMO_SCHED_TASK *t, size_t i) { t->backend = std::vector<int32_t>{-2, -3}[i]; }, 2, 1, {1, 0}},
        {"id", [](VEMO_SCHED_TASK *, size_t) {}, 1, 0, {0}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " order " + std::to_string(c.order));
        // Each task carries its list position in its app text, to follow it.
        VEMO_SCHED_TASK *list = MakeList(c.n, [&](VEMO_SCHED_TASK *t, size_t i) {
            // The position is kept in a field that no case sorts by or overwrites, so it still
            // names the task after the sort.
            snprintf(t->szApp, sizeof t->szApp, "%zu", i);
            c.fill(t, i);
        });
        // The address of the head is passed because another task may come first afterwards, as in
        // the id case 5, 2, 9.
        ASSERT_EQ(VEMOSchedTaskListSort(&list, c.key, c.order), 0);
        std::vector<int32_t> got;
        for (VEMO_SCHED_TASK *t = list; t; t = t->next) got.push_back(atoi(t->szApp));
        // The id cases list the ids themselves as the expected result, so these replace the
        // positions. In the one-task case both are 0.
        if (strcmp(c.key, "id") == 0) got = Ids(list);
        EXPECT_EQ(got, c.ids);
        VEMOSchedTaskListFree(&list);
    }
}

TEST(SchedTaskList, SortRefusals)
{
    // The ids 3, 2, 1 are in falling order, so an ascending sort that should have been refused
    // would be visible.
    VEMO_SCHED_TASK *list = MakeList(3, [](VEMO_SCHED_TASK *t, size_t i) { t->id = int32_t(3 - i); });
    VEMO_SCHED_TASK *before = list;
    SyslogCapture log;
    // A made-up code is planted first: it shows that an unknown key returns -1 without touching
    // the error state.
    VLIBCErrorStateSet(0x1234, "mark", 7);
    // Keys are case-sensitive: "ID" is as unknown as a key that matches no row.
    EXPECT_EQ(VEMOSchedTaskListSort(&list, "ID", 1), -1);
    EXPECT_EQ(VEMOSchedTaskListSort(&list, "no such key", 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x1234);
    // Both the head and the order are compared, since a refused sort must leave the list as it
    // was.
    EXPECT_EQ(list, before);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{3, 2, 1}));
    // An unknown key is not logged either, so the return value is the only sign the caller gets.
    EXPECT_TRUE(log.Lines().empty()) << log.Joined();

    // By row number: row 0 is "id".
    ASSERT_EQ(VEMOSchedTaskListSortByIndex(&list, 0, 1), 0);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 2, 3}));
    // A row number out of range does set the error code, unlike an unknown key name.
    EXPECT_EQ(VEMOSchedTaskListSortByIndex(&list, 31, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    VEMOSchedTaskListFree(&list);

    VEMO_SCHED_TASK *empty = nullptr;
    VLIBCErrorStateSetCode(0);
    // An empty list is already sorted when asked by key, but the call by row number below refuses
    // it as a bad argument.
    EXPECT_EQ(VEMOSchedTaskListSort(&empty, "id", 1), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), 0);
    EXPECT_EQ(VEMOSchedTaskListSortByIndex(&empty, 0, 1), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != *pTaskList)=[0]")) << log.Joined();
    // The log is not cleared between these calls. That works because each expected condition names
    // a different argument or, here, the pointer itself instead of what it points to.
    EXPECT_EQ(VEMOSchedTaskListSort(nullptr, "id", 1), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != pTaskList)=[0]"));
    // The list is empty here too, yet the call fails: the key is checked before an empty list
    // counts as success.
    EXPECT_EQ(VEMOSchedTaskListSort(&empty, nullptr, 1), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (NULL != szKey)=[0]"));
    // With both tasks missing, the first one is reported.
    EXPECT_EQ(VEMOSchedTaskCompare(nullptr, nullptr, 0), -1);
    EXPECT_TRUE(log.Contains("Invaild Argument (((void *)0) != pTask1)=[0]"));
}
