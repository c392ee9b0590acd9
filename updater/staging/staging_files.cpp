// The staging's files and the moves between the volume and the patch.
#include "updater/staging/staging_files.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "private/vemo_log.h"
#include "updater/updt_globals.h"
#include "updater/updt_run.h"

namespace vemo::staging {

namespace {

using vemo::updt::Run;

// Collects the entries under the folder `staged` (paths relative to it,
// from `rel` on) that the folder `source` lacks; a missing folder counts as
// one entry. false when a folder cannot be read.
bool MissingInSource(const std::string &staged, const std::string &source, const std::string &rel,
                     std::vector<std::string> *pMissing)
{
    // Closes the folder on every way out, including the early return from a failed recursion.
    struct DirClose {
        void operator()(DIR *d) const { closedir(d); }
    };
    std::unique_ptr<DIR, DirClose> dir(opendir((staged + rel).c_str()));
    if (!dir) return false;
    while (struct dirent *e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = rel + "/" + name;
        struct stat inPatch, onVolume;
        if (lstat((source + path).c_str(), &inPatch) != 0) {
            // A missing folder is not descended into, because cp -a later copies it with its
            // content. With x/1 and y/2 staged and only an empty x in the source, the list holds
            // "/x/1" and "/y".
            pMissing->push_back(path);
        } else if (S_ISDIR(inPatch.st_mode) && lstat((staged + path).c_str(), &onVolume) == 0 &&
                   S_ISDIR(onVolume.st_mode) && !MissingInSource(staged, source, path, pMissing)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Names NamesNow()
{
    using vemo::updt::PathIn;
    Names n;
    n.tar = PathIn(gszVolume, "VemoUpgrade.tar");
    n.tgz = PathIn(gszVolume, "VemoUpgrade.tar.gz");
    n.packages = PathIn(gszVolume, "VemoUpgradePackages");
    n.indexdb = PathIn(gszVolume, "VemoUpgradeIndexdb.tgz");
    n.srcTgz = PathIn(gszPatchDir, "hda1.tgz");
    n.srcPackages = PathIn(gszPatchDir, "packages");
    n.srcIndexdb = PathIn(gszPatchDir, "indexdb.tgz");
    // The temporary names share the volume's folder with the final ones, so that a plain rename
    // can switch each item over.
    n.tmpTar = PathIn(gszVolume, ".VemoUpgrade.tar.tmp");
    n.tmpTgz = PathIn(gszVolume, ".VemoUpgrade.tar.gz.tmp");
    n.tmpPackages = PathIn(gszVolume, ".VemoUpgradePackages.tmp");
    n.tmpIndexdb = PathIn(gszVolume, ".VemoUpgradeIndexdb.tgz.tmp");
    return n;
}

bool Exists(const std::string &path)
{
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool Remove(const std::string &path, bool folder)
{
    if (!Exists(path)) return true;
    if (folder) {
        if (Run({"/bin/rm", "-rf", path}) == 0 && !Exists(path)) return true;
        VEMO_LOG("remove %s fail [%m]", path.c_str());
        return false;
    }
    // An entry that vanished after the check above is gone as well, which is all the caller asks
    // for.
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    VEMO_LOG("unlink %s fail [%m]", path.c_str());
    return false;
}

// mv also works between two file systems, where rename fails with EXDEV: it copies, then removes
// the source.
bool Move(const std::string &from, const std::string &to) { return Run({"/bin/mv", "-f", from, to}) == 0; }

void PutBack(const std::string &staged, const std::string &source, bool folder)
{
    // Lets callers pass both the temporary and the final name without knowing which one the move
    // reached.
    if (!Exists(staged)) return;
    if (!Exists(source)) {
        if (!Move(staged, source)) VEMO_LOG("fail to move %s back to %s", staged.c_str(), source.c_str());
        return;
    }
    if (folder) {
        std::vector<std::string> missing;
        bool ok = MissingInSource(staged, source, "", &missing);
        // Stops at the first failed copy; the volume's copy then stays, since it may hold the only
        // whole version of some files.
        for (size_t i = 0; ok && i < missing.size(); i++)
            ok = Run({"/bin/cp", "-a", staged + missing[i], source + missing[i]}) == 0;
        if (!ok) {
            VEMO_LOG("fail to copy %s back to %s: both are kept", staged.c_str(), source.c_str());
            return;
        }
    }
    // Reached only when the source is complete: a file found in the patch, or a folder whose
    // missing entries were all copied back.
    Remove(staged, folder);
}

}  // namespace vemo::staging
