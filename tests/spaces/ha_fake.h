// A fake HA library built here (g++) at the library's real path, with the
// space calls of the replication layer.
#ifndef HA_FAKE_H
#define HA_FAKE_H

#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_ha.h"

namespace ha_fake {

// The fake appends one line per space call to /tmp/ha.events with the
// priorities it ran at; each call's answer is read from /tmp/ha.answers
// ("create=-1" and so on; 0 when not named) at the time of the call.
inline const char *kFakeLibrary = R"(
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

struct Space { char szPath[128]; };

static int Answer(const char *what)
{
    FILE *f = fopen("/tmp/ha.answers", "r");
    if (!f) return 0;
    char line[64];
    int ret = 0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, what, strlen(what)) == 0 && line[strlen(what)] == '=') ret = atoi(line + strlen(what) + 1);
    fclose(f);
    return ret;
}

static void Note(const char *what, const char *a, const char *b)
{
    FILE *f = fopen("/tmp/ha.events", "a");
    if (!f) return;
    fprintf(f, "%s %s %s %d %ld\n", what, a, b ? b : "-", getpriority(PRIO_PROCESS, 0),
            syscall(SYS_ioprio_get, 1, 0));
    fclose(f);
}

extern "C" {
int HAEnvPathInit(void) { return 0; }
int VEMODrbdNameGet(const char *space, char *buf, size_t size)
{
    Note("name", space, nullptr);
    snprintf(buf, size, "/dev/drbd3");
    return Answer("name");
}
int VEMOHASpaceCreate(struct Space *s, const char *dev) { Note("create", s->szPath, dev); return Answer("create"); }
int VEMOHASpaceDelete(struct Space *s) { Note("delete", s->szPath, nullptr); return Answer("delete"); }
int VEMOHASpaceExpandResize(struct Space *s, const char *dev) { Note("resize", s->szPath, dev); return Answer("resize"); }
}
)";

inline void BuildFakeLibrary()
{
    vemo::test::WriteFile("/tmp/fakeha.cpp", kFakeLibrary);
    vemo::test::MakeDirs("/usr/vemo/vemoha/lib");
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    std::vector<std::string> argv = vemo::test::SharedLibraryCompiler();
    argv.insert(argv.end(), {"-o", VEMO_HA_LIB_PATH, "/tmp/fakeha.cpp"});
    ASSERT_EQ(vemo::RunCommand(argv, opt), 0) << out;
}

inline void RunHa()
{
    vemo::test::WriteFile("/etc.defaults/vemoinfo.conf", "support_ha=\"yes\"\n");
    vemo::test::WriteFile("/etc/vemoinfo.conf", "runha=\"yes\"\n");
}

inline std::vector<std::string> Events()
{
    std::vector<std::string> lines;
    std::string all = vemo::test::ReadFile("/tmp/ha.events").value_or("");
    for (size_t pos = 0; pos < all.size();) {
        size_t nl = all.find('\n', pos);
        lines.push_back(all.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

}  // namespace ha_fake

#endif
