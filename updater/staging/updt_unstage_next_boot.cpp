// UPDTUnstageNextBoot: takes back the set this run staged for the next
// boot: the archive it decompressed goes, what it moved goes back into the
// patch (a later run stages it again).
#include "private/vemo_log.h"
#include "updater/staging/staging_files.h"
#include "updater/updt_globals.h"
#include "updater/updt_stages.h"

void UPDTUnstageNextBoot(UpdtRun &run)
{
    using namespace vemo::staging;
    const UpdtStaged staged = run.staged;
    run.staged = UpdtStaged{};
    if (!staged.blDone) return;
    VEMO_LOG("the boot medium holds the old system: the set staged on %s is taken back", gszVolume);
    const Names n = NamesNow();
    // The root archive first: without it no ramdisk installs a set.
    if (staged.blMadeTar) Remove(n.tar, false);
    if (staged.blMovedTgz) PutBack(n.tgz, n.srcTgz, false);
    if (staged.blMovedPackages) PutBack(n.packages, n.srcPackages, true);
    if (staged.blMovedIndexdb) PutBack(n.indexdb, n.srcIndexdb, false);
}
