// Running the box's start scripts and tools for the daemon controls.
#ifndef VEMO_PRIVATE_RC_H
#define VEMO_PRIVATE_RC_H

namespace vemo {

// The directory of the start scripts, with its trailing slash.
extern const char kRcDir[];

// Runs the program (an absolute path) with at most two words, without a
// shell (VLIBCProcExec: standard streams on /dev/null, only PATH in the
// environment). Returns the exit status, or -1 when the program is not an
// executable file or could not be run or waited for. Every result but 0 is
// logged.
int RunProgram(const char *szPath, const char *szWord1 = nullptr, const char *szWord2 = nullptr);

// RunProgram of /usr/vemo/etc/rc.d/<szScript> with the one word.
int RunRcScript(const char *szScript, const char *szWord);

// Sends SIGHUP to the process of the pid file. True when it was delivered;
// a failure is logged.
bool HupByPidFile(const char *szPidFile);

// 1 when "yes" (case ignored) is the value of the key in /etc/vemoinfo.conf,
// read into a buffer of cbValue bytes without taking its lock.
bool InfoKeyIsYes(const char *szKey, unsigned cbValue);

}  // namespace vemo

#endif
