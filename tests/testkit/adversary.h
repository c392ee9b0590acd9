// A local user racing root through the paths of one call: for the length
// of the call, the user (kOtherUid) renames each component of the call's
// source and destination paths away, puts a link to a tree of root's, a
// FIFO or a hard link to root's file in its place, then puts it all back,
// again and again. Whatever root does meanwhile, root's tree must stay as
// it was, none of its bytes may turn up where the user can reach them, and
// the call must return within a bound, with success or a clean failure.
#ifndef VEMO_TESTKIT_ADVERSARY_H
#define VEMO_TESTKIT_ADVERSARY_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vemo::test {

// Root's tree the attacks lead to, made at `dir` (which must not exist; its
// parent is root's): a folder with a file only root may read ("secret"), a
// program, and a subfolder holding a file; each with an ACL or an extended
// attribute. Every file carries a marker text of its own tree.
class CanaryTree {
public:
    explicit CanaryTree(std::string dir);
    const std::string &Dir() const { return dir_; }
    std::string File() const { return dir_ + "/secret"; }
    const std::string &Marker() const { return marker_; }
    dev_t Device() const { return dev_; }
    // What differs from the tree as it was made: entries, bytes, type,
    // mode, owner, times of change of content, ACLs and attributes. Empty
    // when untouched.
    std::string Changes() const;
    // Makes the tree anew (after a run that changed it).
    void Reset();
    // The regular files below `root` (links not followed, the tree's own
    // files aside, also when hard-linked elsewhere) that hold the marker.
    std::vector<std::string> CopiesIn(const std::string &root) const;

private:
    std::string Snapshot() const;
    void Make();
    std::string dir_, marker_, made_;
    dev_t dev_ = 0;
    std::vector<std::pair<dev_t, ino_t>> inodes_;
};

enum class Attack { kLink, kFifo, kHardLink };
const char *AttackName(Attack attack);
const std::vector<Attack> &AllAttacks();

// What the call gave back: its return value and the error state's code.
struct CallResult {
    long ret = 0;
    int code = 0;
};

struct AdversaryCall {
    std::string name;
    // As root before each run: makes the call's trees afresh (what the
    // last run and the user left there goes).
    std::function<void()> setup;
    // The call's source and destination paths. A path ending in '/' names
    // a folder; its other components are folders too.
    std::vector<std::string> paths;
    // The call, run as root in a child process of its own.
    std::function<CallResult()> call;
    // Trees where no copy of a canary's bytes may appear after the call.
    std::vector<std::string> watch;
    // True when the result is clean: by default 0 or more, or a negative
    // value with an error code.
    std::function<bool(const CallResult &)> clean;
    // What the call does when nobody interferes, checked as root after a
    // run without the user: "" when it was done, else what is missing.
    // Without it, that run must return 0 or more. A row
    // whose honest run fails tests nothing and counts as bad.
    std::function<std::string()> effect;
};

struct AdversaryLimits {
    double bound = 5;          // seconds a run may take before it counts as blocked
    double raceSeconds = 0.6;  // how long the racing runs go on
    int raceRuns = 150;        // and at most how many there are
};

// One row of the table: how many runs, and in how many of them a canary
// was changed, its bytes reached the watched trees, the call blocked past
// the bound, crashed (a signal, or ended the child), or returned unclean.
struct AdversaryRow {
    std::string operation;
    Attack attack = Attack::kLink;
    int runs = 0, touched = 0, leaked = 0, blocked = 0, crashed = 0, unclean = 0;
    int components = 0;  // components of the paths the user could replace
    std::string honest;  // what went wrong in the run without the user ("" none)
    std::string first;   // what went wrong first under the attack
    bool Bad() const { return !honest.empty() || touched || leaked || blocked || crashed || unclean; }
};

// Runs the call once without the user (its honest run), then under the
// attack: first once with the attack standing at
// each component the user can replace for the whole call, then while the
// user races through all of them. A row stops at its first blocked run. The
// canaries are those the links and hard links lead to (a hard link needs
// one on the component's file system); on a row that touched one it is
// made anew.
AdversaryRow RunAdversary(const AdversaryCall &call, Attack attack, const std::vector<CanaryTree *> &canaries,
                          const AdversaryLimits &limits = {});

// The rows as a table, one line each, with a note per row (`notes`, by
// index; may be shorter) and the count of bad rows.
std::string AdversaryTable(const std::vector<AdversaryRow> &rows, const std::vector<std::string> &notes);

}  // namespace vemo::test

#endif
