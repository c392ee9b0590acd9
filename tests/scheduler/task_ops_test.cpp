// Task operations over the back-end table: allocating, saving, loading and
// editing tasks, the back-end lookups and the "task_scheduler" plug-ins.
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_sched.h"
#include "vemo_sched_backend.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// One run of a plug-in script: its phase and its environment.
struct ScriptRun {
    // Holds what follows "== " in the log, which is the first argument the script was given, such
    // as --pre or --post.
    std::string phase;
    std::map<std::string, std::string> env;
};

// A script of the event that records every run; `extra` runs after that.
void InstallScript(const std::string &event, const std::string &extra = "")
{
    // A --sdk-mod-ver query is answered and left before the logging line, so it never counts as a
    // run. `extra` stands last so that it can decide the exit status after the run is already on
    // record.
    WriteFile("/usr/libexec/" + event + "/dump",
              "#!/bin/sh\n"
              "if [ \"$1\" = --sdk-mod-ver ]; then echo 1.0; exit 0; fi\n"
              "{ echo \"== $1\"; env; } >> /tmp/" +
                  event + ".log\n" + extra + "\n",
              0755);
}

// Turns the log into runs in the order they were appended. "== --pre", "A=1", "B=x=y" gives one
// run with phase --pre, A holding "1" and B holding "x=y".
std::vector<ScriptRun> Runs(const std::string &event)
{
    std::vector<ScriptRun> runs;
    // A log that is absent reads as empty text and gives no runs, which is how a test shows that a
    // script was not started.
    std::string text = ReadFile("/tmp/" + event + ".log").value_or("");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line break is still parsed; pos then lands past the end and stops
        // the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("== ", 0) == 0) {
            runs.push_back({line.substr(3), {}});
        } else if (!runs.empty() && line.find('=') != std::string::npos) {
            // Splitting at the first '=' keeps later ones in the value. Lines before the first "==
            // " header, and lines without '=', are dropped.
            runs.back().env[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return runs;
}

// rfind with position 0 can match at the start of the name alone, so "ORG_" does not match a name
// that merely contains it.
bool HasPrefix(const ScriptRun &run, const std::string &prefix)
{
    for (const auto &kv : run.env)
        if (kv.first.rfind(prefix, 0) == 0) return true;
    return false;
}

// Tests that save a task and then expect id 1 need this first: a task table left by an earlier
// test could already use that id.
void EmptySystem()
{
    MakeDirs("/usr/vemo/etc");
    unlink("/tmp/scheduled_tasks");
    unlink("/usr/vemo/etc/scheduled_tasks");
    WriteFile("/etc/crontab", "SHELL=/bin/sh\n");
}

// Owns one task for a scope, so it is also freed when an ASSERT leaves the test early. Pass it by
// reference, since a copy would free the same pointer again.
struct Task {
    VEMO_SCHED_TASK *t = VEMOSchedTaskAlloc();
    ~Task() { VEMOSchedTaskFree(t); }
};

}  // namespace

TEST(SchedTaskOps, AllocAndSaveCreateTheFirstTaskAndTellTheCreateScripts)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    InstallScript("task_create");
    Task task;
    ASSERT_NE(task.t, nullptr);
    int32_t v = 0;
    VEMOSchedTaskGetBackend(&v, task.t);
    EXPECT_EQ(v, -2);
    VEMOSchedTaskGetID(&v, task.t);
    // Id -1 is the mark of a task not yet stored; the save below replaces it.
    EXPECT_EQ(v, -1);
    int isNew = 0, daily = 0;
    VEMOSchedTaskIsNew(&isNew, task.t);
    VEMOSchedTaskIsDaily(&daily, task.t);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(daily, 1);
    EXPECT_EQ(task.t->state, VEMO_SCHED_STATE_ENABLED);
    EXPECT_STREQ(task.t->szName, "Task 1");
    EXPECT_STREQ(task.t->szWeek, "1111111");
    EXPECT_STREQ(task.t->szEditDialog, "VEMO.VUI.TaskScheduler.EditDialog");

    // Forty characters are longer than the 31 that the scripts are expected to receive, yet they
    // must come back whole from storage.
    const std::string longName(40, 'n');
    VEMOSchedTaskSetName(task.t, longName.c_str());
    VEMOSchedTaskSetCmd(task.t, "echo hi");
    ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);
    // The save writes the new id into the caller's own task, which goes from -1 to 1.
    VEMOSchedTaskGetID(&v, task.t);
    EXPECT_EQ(v, 1);

    std::vector<ScriptRun> runs = Runs("task_create");
    // Creating runs the script once, with --post; a --pre run would make this two.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].phase, "--post");
    EXPECT_EQ(runs[0].env["RESULT"], "0");
    EXPECT_EQ(runs[0].env["NEW_TASK_ID"], "1");
    EXPECT_EQ(runs[0].env["NEW_BACKEND"], "-2");
    EXPECT_EQ(runs[0].env["NEW_NAME"], longName.substr(0, 31));
    EXPECT_EQ(runs[0].env["NEW_WEEK"], "1111111");
    // There is no earlier task to describe, so the ORG_ variables must be absent, not just empty.
    EXPECT_FALSE(HasPrefix(runs[0], "ORG_"));

    // Loaded back by id as it was saved.
    Task loaded;
    ASSERT_EQ(VEMOSchedTaskLoad(1, loaded.t), 0);
    EXPECT_EQ(loaded.t->id, 1);
    EXPECT_STREQ(loaded.t->szName, longName.c_str());
    EXPECT_STREQ(loaded.t->szCmd, "echo hi");
}

TEST(SchedTaskOps, EditRunsPreAndPostScriptsAndAFailingPreDoesNotStopIt)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    {
        // This scope frees the first task before the edit begins, so the edit has to start from
        // the stored copy.
        Task task;
        VEMOSchedTaskSetName(task.t, "old name");
        ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);
    }
    // The script fails for --pre and succeeds for other phases. It is installed after the first
    // save, so its log holds the edit alone.
    InstallScript("task_edit", "[ \"$1\" = --pre ] && exit 1\nexit 0");
    Task task;
    ASSERT_EQ(VEMOSchedTaskLoad(1, task.t), 0);
    VEMOSchedTaskSetName(task.t, "new name");
    VEMOSchedTaskSetRunHour(task.t, 7);
    ASSERT_EQ(VEMOSchedTaskSave(task.t), 0);

    std::vector<ScriptRun> runs = Runs("task_edit");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].phase, "--pre");
    EXPECT_EQ(runs[0].env["RESULT"], "0");
    EXPECT_EQ(runs[1].phase, "--post");
    EXPECT_EQ(runs[1].env["RESULT"], "0");
    // The reference is not const because operator[] on a map may insert. A variable that was not
    // passed reads as "" and fails the comparison.
    for (ScriptRun &run : runs) {
        EXPECT_EQ(run.env["ORG_NAME"], "old name");
        EXPECT_EQ(run.env["ORG_HOUR"], "0");
        EXPECT_EQ(run.env["NEW_NAME"], "new name");
        EXPECT_EQ(run.env["NEW_HOUR"], "7");
        EXPECT_EQ(run.env["NEW_TASK_ID"], "1");
    }
    // Loading into a fresh task proves that the change reached storage, as the edited object would
    // show it either way.
    Task stored;
    ASSERT_EQ(VEMOSchedTaskLoad(1, stored.t), 0);
    EXPECT_STREQ(stored.t->szName, "new name");
    EXPECT_EQ(stored.t->runHour, 7u);
}

TEST(SchedTaskOps, UnknownIdsAndBackEndsAreNotFound)
{
    ASSERT_TRUE(SandboxReady());
    EmptySystem();
    InstallScript("task_edit");
    InstallScript("task_create");
    Task task;

    // An id no back end has.
    EXPECT_EQ(VEMOSchedTaskGetByID(7, task.t), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(task.t->state, VEMO_SCHED_STATE_NOT_EXISTED);

    // Editing it stores nothing and runs no script.
    Task edit;
    // An id other than -1 makes the save an edit instead of a creation.
    VEMOSchedTaskSetID(edit.t, 7);
    EXPECT_EQ(VEMOSchedTaskSave(edit.t), -1);
    EXPECT_TRUE(Runs("task_edit").empty());
    EXPECT_FALSE(Exists("/tmp/scheduled_tasks"));

    // A back end that does not exist.
    Task other;
    VEMOSchedTaskSetBackend(other.t, 5);
    EXPECT_EQ(VEMOSchedTaskGetDefault(other.t), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    EXPECT_EQ(VEMOSchedTaskCreate(other.t), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x2000);
    std::vector<ScriptRun> runs = Runs("task_create");
    // A failed creation still tells its script, with RESULT -1. The count of one also shows that
    // the refused edit above did not fall back to creating.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].env["RESULT"], "-1");
    EXPECT_EQ(runs[0].env["NEW_BACKEND"], "5");

    // A negative id is refused as an argument, with another error code than the not-found one that
    // id 7 gives.
    EXPECT_EQ(VEMOSchedTaskLoad(-2, task.t), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(VEMOSchedTaskSave(nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}
