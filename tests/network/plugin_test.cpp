// Plug-in scripts: collection by interface version, the --pre/--post runs,
// their environment and time limits, and the untouched error state.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit.h"
#include "vemo_plugin.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// A script that answers the version query with `answer` and appends
// "<name> <argument> A=<A> RESULT=<RESULT> HOME=<HOME>" to /tmp/plugin.log
// for every other call.
void Script(const std::string &path, const std::string &answer, const std::string &extra = "")
{
    // The last path component becomes the name the script logs, so /usr/libexec/both/first logs as
    // "first". A path without a slash is taken whole, since npos + 1 is 0.
    std::string name = path.substr(path.rfind('/') + 1);
    // The version branch exits before the echo, so a query leaves no log line and the log holds
    // real runs alone. `extra` comes after the echo, so a script that then hangs or fails has
    // already logged. ${A-unset} prints "unset" for a missing variable but nothing for an empty
    // one, which keeps the two apart.
    WriteFile(path,
              "#!/bin/sh\n"
              "if [ \"$1\" = --sdk-mod-ver ]; then\n" +
                  answer +
                  "\n  exit 0\nfi\n"
                  "echo \"" +
                  name +
                  " $1 A=${A-unset} RESULT=${RESULT-unset} HOME=${HOME-unset} PATH=$PATH\" >> "
                  "/tmp/plugin.log\n" +
                  extra + "\n",
              0755);
}

// Gives the shell line for an answer. The text sits in single quotes, so it must not contain one
// itself.
std::string Echo(const std::string &line) { return "  echo '" + line + "'"; }

// Copies the collected paths in list order. A handle without a list gives an empty vector, so
// callers need no null check.
std::vector<std::string> Scripts(const PLUGIN_HANDLE &h)
{
    std::vector<std::string> out;
    for (int i = 0; h.pScriptList && i < h.pScriptList->nItem; i++) out.push_back(VLIBCSzListGet(h.pScriptList, i));
    return out;
}

// Splits the log into lines. A missing log gives no lines, which is how a test sees that nothing
// ran. The scripts append and no test here removes the log first, so the line counts rely on each
// test starting without one.
std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    std::string all = ReadFile("/tmp/plugin.log").value_or("");
    size_t start = 0;
    while (start < all.size()) {
        size_t nl = all.find('\n', start);
        // Without a final newline nl is npos, and substr cuts the oversized length at the end of
        // the text, so the last line is still returned.
        lines.push_back(all.substr(start, nl - start));
        start = nl == std::string::npos ? all.size() : nl + 1;
    }
    return lines;
}

// The exact PATH a script must be given, whatever PATH the test process has.
const char kPluginPath[] = "/sbin:/bin:/usr/sbin:/usr/bin:/usr/vemo/sbin:/usr/vemo/bin:/usr/local/sbin:/usr/local/bin";

}  // namespace

TEST(PluginInit, AcceptsScriptsByModuleVersion)
{
    // The answers pin down how a version is read: the first word counts, after blanks, quotes and
    // line ends are stripped. So `1.0 extra words` passes, `version 1.0` fails because its first
    // word is "version", and an empty answer fails. The match is exact in both directions: service
    // refuses 0.9 as well as 1.1, and share wants 2.0.
    struct Case {
        const char *module;
        std::string answer;
        bool accepted;
    } cases[] = {
        {"service", Echo("1.0"), true},
        {"service", Echo("1.1"), false},
        {"service", Echo("2.0"), false},
        {"service", Echo("0.9"), false},
        {"service", "  printf ' \\t\"1.0\" \\r\\n'", true},
        {"service", Echo("1.0 extra words"), true},
        {"service", Echo("version 1.0"), false},
        {"service", "  :", false},
        {"service", "  printf '1.0'", true},
        {"share", Echo("2.0"), true},
        {"share", Echo("2.1"), false},
        {"share", Echo("1.0"), false},
        {"dirsvs", Echo("1.0"), true},
        {"task_scheduler", Echo("1.0"), true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.module) + " answering [" + c.answer + "]");
        // Each case gets an event of its own (ev0, ev1, ...), as a shared directory would also
        // bring in the scripts of earlier cases.
        std::string event = "ev" + std::to_string(n++);
        std::string path = "/usr/libexec/" + event + "/script";
        Script(path, c.answer);
        PLUGIN_HANDLE h;
        ASSERT_EQ(plugin_init(c.module, event.c_str(), &h), 0);
        EXPECT_EQ(h.initialised, 1);
        // A refused script leaves an empty list but no error: init still returns 0 and marks the
        // handle initialised.
        EXPECT_EQ(Scripts(h), c.accepted ? std::vector<std::string>{path} : std::vector<std::string>{});
        EXPECT_EQ(plugin_exit(&h), 0);
    }
}

TEST(PluginInit, CollectsBothDirectoriesAndSkipsWhatIsNoScript)
{
    // Without /usr/libexec/<event>, the scripts of /usr/local/libexec count.
    Script("/usr/local/libexec/only_local/a", Echo("1.0"));
    Script("/usr/local/libexec/only_local/b", Echo("1.0"));
    PLUGIN_HANDLE h;
    ASSERT_EQ(plugin_init("service", "only_local", &h), 0);
    std::vector<std::string> got = Scripts(h);
    // Entries of one directory come in no promised order, so they are sorted before the
    // comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"/usr/local/libexec/only_local/a", "/usr/local/libexec/only_local/b"}));
    plugin_exit(&h);

    // Both directories: /usr/libexec first. Directories, non-executable
    // files and scripts that cannot run are passed over.
    Script("/usr/libexec/both/first", Echo("1.0"));
    Script("/usr/local/libexec/both/second", Echo("1.0"));
    MakeDirs("/usr/libexec/both/subdir");
    // The file holds a valid version as its text but has no execute bit, so it must be passed over
    // for its mode and not for its content.
    WriteFile("/usr/libexec/both/plain", "1.0\n", 0644);
    ASSERT_EQ(plugin_init("service", "both", &h), 0);
    // Not sorted here: each directory has one usable script, and the order between the directories
    // is what is checked.
    EXPECT_EQ(Scripts(h), (std::vector<std::string>{"/usr/libexec/both/first", "/usr/local/libexec/both/second"}));
    ASSERT_EQ(plugin_action(PLUGIN_PRE, &h), 0);
    std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].substr(0, 11), "first --pre");
    EXPECT_EQ(log[1].substr(0, 12), "second --pre");
    plugin_exit(&h);

    // An event without any directory is no error.
    ASSERT_EQ(plugin_init("service", "nothing_here", &h), 0);
    EXPECT_EQ(h.initialised, 1);
    EXPECT_TRUE(Scripts(h).empty());
    plugin_exit(&h);
}

TEST(PluginInit, PassesOverAScriptThatHangsOnTheVersionQuery)
{
    Script("/usr/libexec/hang/hangs", "  sleep 30");
    Script("/usr/libexec/hang/good", Echo("1.0"));
    PLUGIN_HANDLE h;
    time_t start = time(nullptr);
    ASSERT_EQ(plugin_init("service", "hang", &h), 0);
    // The script would sleep for 30 seconds, so finishing within 4 shows that the query is cut
    // off. The good script beside it must still be collected.
    EXPECT_LE(time(nullptr) - start, 4);
    EXPECT_EQ(Scripts(h), std::vector<std::string>{"/usr/libexec/hang/good"});
    plugin_exit(&h);
}

TEST(PluginInit, FailuresKeepTheCallersErrorState)
{
    SyslogCapture log;
    // Recognisable values stand in for an error the caller has already recorded. The failing calls
    // below report their own code to the log, and the checks at the end expect code, file and line
    // unchanged.
    VLIBCErrorStateSet(0x1234, "caller.cpp", 77);
    PLUGIN_HANDLE h;
    EXPECT_EQ(plugin_init("nosuchmodule", "service", &h), -1);
    // A failed init still leaves the handle in a defined state. That is why action and even a
    // repeated exit on it return 0, while the null handles further down give -1.
    EXPECT_EQ(h.initialised, 0);
    EXPECT_TRUE(log.Contains("Plugin init Failed (module nosuchmodule envent service) [0x0D00")) << log.Joined();
    EXPECT_EQ(plugin_action(PLUGIN_PRE, &h), 0);  // not initialised: nothing runs
    EXPECT_EQ(plugin_exit(&h), 0);
    EXPECT_EQ(plugin_exit(&h), 0);
    EXPECT_EQ(plugin_init(nullptr, "service", &h), -1);
    plugin_exit(&h);
    EXPECT_EQ(plugin_init("service", nullptr, &h), -1);
    plugin_exit(&h);
    EXPECT_EQ(plugin_init("service", "service", nullptr), -1);
    EXPECT_EQ(plugin_exit(nullptr), -1);
    EXPECT_EQ(plugin_set_arg(nullptr, "A", "1"), -1);
    EXPECT_EQ(plugin_action(PLUGIN_PRE, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x1234);
    EXPECT_STREQ(VLIBCErrorStateFile(), "caller.cpp");
    EXPECT_EQ(VLIBCErrorStateLine(), 77);
}

TEST(PluginAction, ScriptsSeeTheirArgumentsAndNothingElse)
{
    Script("/usr/libexec/args/s", Echo("1.0"));
    // HOME is set in the test process on purpose: "unset" in the script's log then proves that the
    // environment was replaced and not inherited.
    setenv("HOME", "/root", 1);
    PLUGIN_HANDLE h;
    ASSERT_EQ(plugin_init("service", "args", &h), 0);
    EXPECT_EQ(plugin_set_arg(&h, "A", "first"), 0);
    // Setting a name again replaces its value, and the blank must reach the script as part of one
    // value.
    EXPECT_EQ(plugin_set_arg(&h, "A", "one two"), 0);
    ASSERT_EQ(plugin_action(PLUGIN_PRE, &h), 0);
    // RESULT is added between the two runs, so --pre logs it as unset and --post as -7. A is not
    // set again, which shows that the table outlives an action.
    EXPECT_EQ(plugin_set_arg_int(&h, "RESULT", -7), 0);
    ASSERT_EQ(plugin_action(PLUGIN_POST, &h), 0);
    plugin_exit(&h);
    std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], std::string("s --pre A=one two RESULT=unset HOME=unset PATH=") + kPluginPath);
    EXPECT_EQ(log[1], std::string("s --post A=one two RESULT=-7 HOME=unset PATH=") + kPluginPath);
}

TEST(PluginAction, BadArgumentsAreRefused)
{
    Script("/usr/libexec/badargs/s", Echo("1.0"));
    PLUGIN_HANDLE h;
    ASSERT_EQ(plugin_init("service", "badargs", &h), 0);
    ASSERT_EQ(plugin_set_arg(&h, "KEEP", "1"), 0);
    EXPECT_EQ(plugin_set_arg(&h, "", "x"), -1);
    EXPECT_EQ(plugin_set_arg(&h, nullptr, "x"), -1);
    EXPECT_EQ(plugin_set_arg(&h, "A", nullptr), -1);
    EXPECT_EQ(plugin_set_arg_int(&h, "", 1), -1);
    // The refused calls must leave no partial entry behind: KEEP is still the one item.
    EXPECT_EQ(h.pArgTable->nItems, 1);

    SyslogCapture log;
    // An action value outside the known ones is refused with 0x0D00 in the log, a different code
    // from the failing child below.
    EXPECT_EQ(plugin_action(static_cast<PLUGIN_ACTION>(3), &h), -1);
    EXPECT_TRUE(log.Contains("Plugin action Failed [0x0D00")) << log.Joined();

    // A name that cannot be an environment variable ends the child before
    // any script runs.
    ASSERT_EQ(plugin_set_arg(&h, "A=B", "1"), 0);
    log.Clear();
    EXPECT_EQ(plugin_action(PLUGIN_PRE, &h), -1);
    EXPECT_TRUE(log.Contains("Plugin action Failed [0x8000")) << log.Joined();
    EXPECT_FALSE(Exists("/tmp/plugin.log"));
    plugin_exit(&h);
    EXPECT_EQ(plugin_set_arg(&h, "A", "1"), -1);  // no table after exit
}

TEST(PluginAction, SlowFailingAndVanishedScriptsDoNotStopTheOthers)
{
    // `extra` is not reached by the version query, so all four scripts pass init and misbehave in
    // the action.
    Script("/usr/libexec/slow/a_hangs", Echo("1.0"), "sleep 30");
    Script("/usr/libexec/slow/b_fails", Echo("1.0"), "exit 3");
    Script("/usr/libexec/slow/c_vanishes", Echo("1.0"));
    Script("/usr/libexec/slow/d_last", Echo("1.0"));
    PLUGIN_HANDLE h;
    ASSERT_EQ(plugin_init("service", "slow", &h), 0);
    ASSERT_EQ(h.pScriptList->nItem, 4);
    // The list is fixed at init: a script removed afterwards is passed over.
    unlink("/usr/libexec/slow/c_vanishes");
    SyslogCapture log;
    time_t start = time(nullptr);
    EXPECT_EQ(plugin_action(PLUGIN_PRE, &h), 0);
    time_t took = time(nullptr) - start;
    // The lower bound shows that the hanging script was given some time, the upper one that its 30
    // seconds were not waited out.
    EXPECT_GE(took, 1);
    EXPECT_LE(took, 5);
    std::vector<std::string> ran;
    // The name is everything before the first blank, so "b_fails --pre ..." gives "b_fails".
    for (const std::string &l : LogLines()) ran.push_back(l.substr(0, l.find(' ')));
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"a_hangs", "b_fails", "d_last"}));
    EXPECT_TRUE(log.Contains("Fail to execute service plugin script (/usr/libexec/slow/c_vanishes 4) [0x0700"))
        << log.Joined();
    // A script that runs too long or exits with 3 is not reported as one that could not be
    // executed; that message is for the vanished one. The action returns 0 in spite of all three.
    EXPECT_FALSE(log.Contains("plugin script (/usr/libexec/slow/a_hangs")) << log.Joined();
    EXPECT_FALSE(log.Contains("plugin script (/usr/libexec/slow/b_fails")) << log.Joined();
    plugin_exit(&h);
}
