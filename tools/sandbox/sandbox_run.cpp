// vemo-sandbox: runs a command inside a throwaway copy of this machine.
//   vemo-sandbox [--keep DIR]... [--loop] [--sysfs] [--netns] -- COMMAND [ARG]...
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sandbox.h"

// Sets up the sandbox stage by stage, then replaces itself with the command, whose exit status
// stands unless setup (125) or the exec (127) fails.
int main(int argc, char **argv)
{
    std::vector<std::string> keep;
    bool loop = false, sysfs = false, netns = false;
    int i = 1;
    // The first word that is no option ends the loop, so "--" matters only before a command named
    // like one.
    for (; i < argc; i++) {
        if (!strcmp(argv[i], "--keep") && i + 1 < argc) keep.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--loop")) loop = true;
        else if (!strcmp(argv[i], "--sysfs")) sysfs = true;
        else if (!strcmp(argv[i], "--netns")) netns = true;
        else if (!strcmp(argv[i], "--")) {
            i++;
            break;
        } else break;
    }
    if (i >= argc) {
        fprintf(stderr, "usage: %s [--keep DIR]... [--loop] [--sysfs] [--netns] -- COMMAND [ARG]...\n", argv[0]);
        return 2;
    }
    std::string why;
    // Short-circuiting keeps the order: the later stages change the private /dev and /sys, so
    // EnterSandbox must succeed first.
    if (!vemo::sandbox::EnterSandbox(keep, &why) || (loop && !vemo::sandbox::AddLoopDevices(&why)) ||
        (sysfs && !vemo::sandbox::MountRealSysfs(&why)) || (netns && !vemo::sandbox::EnterLoopbackNetns(&why))) {
        fprintf(stderr, "vemo-sandbox: %s\n", why.c_str());
        return 125;
    }
    // For "--loop -- ls -l", i is 3 and the null-ended tail is ls, -l.
    execvp(argv[i], argv + i);
    fprintf(stderr, "vemo-sandbox: cannot run %s: %s\n", argv[i], strerror(errno));
    return 127;
}
