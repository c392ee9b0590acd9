// A store of many tasks, built from an odd hand-written store and a run of
// creates, edits and deletes: /etc/crontab, both store copies and the task
// list come out exactly as the fixture holds them.
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "many_tasks_fixture.h"
#include "testkit.h"
#include "vemo_sched.h"
#include "vemo_sched_backend.h"
#include "vlibc_file.h"

using namespace vemo::test;

namespace {

constexpr const char *kWork = "/tmp/scheduled_tasks";
constexpr const char *kStore = "/usr/vemo/etc/scheduled_tasks";

// 64-bit FNV-1a of the bytes.
unsigned long long Digest(const std::string &bytes)
{
    unsigned long long h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The stored section of a task as an older writer left it: unquoted and
// quoted values mixed, keys out of order.
std::string Section(const std::string &header, const std::string &id, const std::string &extra)
{
    return header + "\nid=" + id + "\nname=\"Old " + id +
           "\"\napp=\napp name=\"#sched:old#\"\naction= \"\"\ncmd=ZWNobyBvbGQK\n"
           "state=enabled\ntype=daily\nrun hour=2\nrun min=" +
           id + "\n" + extra;
}

// The hand-written store: a comment and stray lines before the first
// section, sections out of id order, a header with blanks after it, a
// section named apart from its id (its task keeps that id beside the task
// of the section of the id), a repeated header (both names read the first
// body), a body cut short by a line that opens with '[', a comment pair,
// sections a reader must drop (no name, bad Base64) and a last line without
// a line end.
std::string OddStore()
{
    return "# tasks\nstray=line\n\n" + Section("[40]", "40", "type=weekly\nweek=0101010\n") +
           Section("[7]  ", "7", "# note=kept\nrepeat hour=4\nlast work hour=22\n") +
           Section("[100]", "12", "run hour=5\n") + Section("[7]", "7", "run hour=9\n") +
           Section("[3]", "3", "[not a header\nrun hour=23\n") +
           "[9]\nid=9\napp=\napp name=\naction=\ncmd=\nstate=enabled\ntype=daily\nrun hour=1\nrun min=1\n" +
           Section("[11]", "11", "cmd=@@@\n") + Section("[13]", "13", "type=monthly\nstart day=28\n") +
           Section("[14]", "14", "type=yearly\nstart day=2\nstart month=3\nrun min=59");
}

struct Task {
    VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
    ~Task() { VEMOSchedTaskFree(t); }
};

// Names that need the store's quoting to come back.
const char *const kNames[] = {"", "\"quoted\"", " blank ends ", "a\"", "plain name", "=eq=", "[bracket]", "#hash"};

void BuildStore()
{
    MakeDirs("/usr/vemo/etc");
    unlink(kWork);
    WriteFile(kStore, OddStore(), 0600);
    WriteFile("/etc/crontab", "SHELL=/bin/sh\n0 1 * * * root /tmp/vemoschedtask --run id=99\n5 4 * * * root /bin/true");
    // Creates fill the free ids from 1 upward.
    for (int i = 0; i < 40; i++) {
        Task task;
        ASSERT_NE(task.t, nullptr);
        VEMOSchedTaskSetName(task.t, kNames[i % 8]);
        switch (i % 5) {
        case 0:
            VEMOSchedTaskSetTypeDaily(task.t);
            break;
        case 1:
            VEMOSchedTaskSetTypeWeekly(task.t);
            VEMOSchedTaskSetWeek(task.t, i % 2 ? "1000001" : "0111110");
            break;
        case 2:
            VEMOSchedTaskSetTypeMonthly(task.t);
            VEMOSchedTaskSetStartDay(task.t, 1 + i % 28);
            break;
        case 3:
            VEMOSchedTaskSetTypeOnce(task.t);
            VEMOSchedTaskSetStartDay(task.t, 1 + i % 28);
            VEMOSchedTaskSetStartMonth(task.t, 1 + i % 12);
            VEMOSchedTaskSetStartYear(task.t, 2030);
            break;
        default:
            VEMOSchedTaskSetTypeYearly(task.t);
            VEMOSchedTaskSetStartDay(task.t, 1 + i % 28);
            VEMOSchedTaskSetStartMonth(task.t, 1 + i % 12);
        }
        VEMOSchedTaskSetRunHour(task.t, i % 24);
        VEMOSchedTaskSetRunMin(task.t, (i * 7) % 60);
        if (i % 3 == 0) {
            VEMOSchedTaskSetRepeatHour(task.t, 1 + i % 5);
            VEMOSchedTaskSetLastWorkHour(task.t, 23 - i % 4);
        }
        VEMOSchedTaskSetEnabled(task.t, i % 7 != 6);
        VEMOSchedTaskSetAppArgs(task.t, kNames[(i + 3) % 8]);
        VEMOSchedTaskSetCmd(task.t, ("echo \"task " + std::to_string(i) + "\"\nexit 0").c_str());
        ASSERT_EQ(VEMOSchedTaskSave(task.t), 0) << i;
        // Some go again right away, so that later creates take their ids.
        if (i % 9 == 4) {
            ASSERT_EQ(vemoschedule_delete(task.t->id), 1) << i;
        }
    }
    // Edits: old sections, a new one, an id no section has and one that a
    // section of another name holds.
    for (long id : {7L, 21L, 60L, 12L}) {
        Task task;
        VEMOSchedTaskSetTypeDaily(task.t);
        VEMOSchedTaskSetID(task.t, static_cast<int32_t>(id));
        VEMOSchedTaskSetName(task.t, ("Edited \"" + std::to_string(id) + "\"").c_str());
        VEMOSchedTaskSetRunHour(task.t, 12);
        VEMOSchedTaskSetRunMin(task.t, static_cast<uint32_t>(id % 60));
        ASSERT_EQ(vemoschedule_edit(task.t), 0) << id;
    }
    for (long id : {2L, 40L, 13L}) EXPECT_EQ(vemoschedule_delete(id), 1) << id;
    for (int i = 0; i < 4; i++) {
        Task task;
        VEMOSchedTaskSetRunMin(task.t, 30 + static_cast<uint32_t>(i));
        ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);
    }
}

std::string ListIds()
{
    VEMO_SCHED_TASK *list = nullptr;
    const int n = vemoschedule_list(&list, nullptr);
    std::string ids = std::to_string(n) + ":";
    for (VEMO_SCHED_TASK *t = list; t; t = t->next) ids += " " + std::to_string(t->id) + "/" + t->szName;
    VEMOSchedTaskListFree(&list);
    return ids;
}

}  // namespace

TEST(SchedManyTasks, AStoreOfManyTasksGivesTheSameBytes)
{
    ASSERT_TRUE(SandboxReady());
    BuildStore();
    const std::string crontab = ReadFile("/etc/crontab").value_or("");
    const std::string store = ReadFile(kStore).value_or("");
    EXPECT_EQ(ReadFile(kWork).value_or("x"), store);
    EXPECT_EQ(crontab, kManyTasksCrontab);
    EXPECT_EQ(store.size(), kManyTasksStoreSize);
    EXPECT_EQ(Digest(store), kManyTasksStoreDigest);
    EXPECT_EQ(ListIds(), kManyTasksList);
    // Synced again from the store alone: the same lines.
    ASSERT_EQ(vemoschedule_sync(), 0);
    EXPECT_EQ(ReadFile("/etc/crontab").value_or(""), crontab);
}

// The store writer against the core library's section writers applied to a
// copy of the same store: the same bytes and the same answer, for odd
// stores and for sections that are there (once or twice) or not.
TEST(SchedManyTasks, SectionWritesGiveWhatTheSectionWritersOfFilesGive)
{
    ASSERT_TRUE(SandboxReady());
    const std::optional<std::string> stores[] = {
        std::nullopt,      "",          "# only a comment",
        "[5]\nid=\"5\"\n", "[2]\nid=2", "#c\n[5]  \na=1\n# keep=1\n\n[bad\nb=2\n[6]\nc=3\n[5]\nd=4\n;x\n",
        OddStore(),
    };
    Task task;
    VEMOSchedTaskSetName(task.t, " \"odd\" name ");
    VEMOSchedTaskSetCmd(task.t, "echo a\necho b");
    const char *kCopy = "/tmp/section-check";
    for (const auto &store : stores) {
        for (long id : {5L, 7L, 9L}) {
            for (bool remove : {false, true}) {
                const std::string what =
                    (store ? *store : "(none)") + " id " + std::to_string(id) + (remove ? " removed" : " set");
                MakeDirs("/usr/vemo/etc");
                unlink(kStore);
                unlink(kWork);
                if (store) WriteFile(kWork, *store, 0600);
                VEMOSchedTaskSetID(task.t, static_cast<int32_t>(id));
                // A fresh map, as the writer's: the order of its pairs is the
                // order of the lines.
                SzHash *hash = VLIBCSzHashAlloc(0);
                ASSERT_EQ(VEMOSchedTaskToHash(&hash, task.t), 0);
                const int got = vemoschedule_set_section(id, remove ? nullptr : task.t);

                // What the file writers make of the same store.
                WriteFile(kCopy, store.value_or(""), 0600);
                const std::string section = std::to_string(id);
                int want = 1;
                if (remove) {
                    want = store && VLIBCFileRemoveSection(kCopy, section.c_str()) == 1 ? 1 : 0;
                } else if (VLIBCFileSetSection(kCopy, section.c_str(), nullptr, hash, VEMO_SCHED_PAIR_FORMAT) == 0) {
                    EXPECT_EQ(VLIBCFileAddSection(kCopy, section.c_str(), hash, VEMO_SCHED_PAIR_FORMAT), 1) << what;
                }
                VLIBCSzHashFree(hash);
                EXPECT_EQ(got, want) << what;
                if (want == 1) {
                    EXPECT_EQ(ReadFile(kWork).value_or("(none)"), ReadFile(kCopy).value_or("")) << what;
                    EXPECT_EQ(ReadFile(kStore).value_or("(none)"), ReadFile(kCopy).value_or("")) << what;
                } else {
                    EXPECT_EQ(ReadFile(kWork), store) << what;
                    EXPECT_FALSE(Exists(kStore)) << what;
                }
            }
        }
    }
}
