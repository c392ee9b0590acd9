// The state of one updater run: what the command line asked for, the plan of
// the boot images, the FIS directory records, the backup made and the
// progress counters. main owns it and hands it to every stage; the stages
// report what happened in it, main decides what follows.
#ifndef VEMO_UPDATER_UPDT_RUN_STATE_H
#define VEMO_UPDATER_UPDT_RUN_STATE_H

#include <stdint.h>

#include <vector>

#include "updater/boot/patch_info.h"
#include "updater/reports/updt_report.h"
#include "updater/analyse/updt_version.h"
#include "updater/boot/mtd/vemo_mtd.h"

// The options of the run.
struct UpdtOptions {
    bool blUsbBoot = false;          // the box boots from a USB boot device
    bool blGroup = false;            // -g: group update
    bool blBootOnly = false;         // -r: boot images only
    bool blVolumeGiven = false;      // -v or -r named the volume
    bool blForceDecompress = false;  // -x: decompress hda1.tgz whatever the room
    bool blNetInstall = false;       // no /initrd
    bool blCheckDisk = false;        // -d
    bool blConfigUpdate = false;     // -c
    char szVersionFile[128] = "";    // -p
    char szEvent[64] = "";           // -c
};

// What a backup of the boot partition of a USB boot device saved of one file.
enum class UpdtSaved {
    kUntouched,  // not saved (no backup in this run, or its copy failed): a restore leaves it
    kSaved,      // copied into the backup folder: a restore copies it back
    kAbsent      // the boot partition had no such file: a restore removes it
};

// The backup this run made before writing.
struct UpdtBackup {
    // Flash: the backup folder holds a dump of every partition, made under
    // the FIS directory `flashRecords` (this run's, or that of an earlier
    // run whose dumps were kept); a rollback restores that geometry.
    bool blFlashDumps = false;
    std::vector<VEMOMTDFISRecord> flashRecords;
    // USB boot device: what was saved of each plan row and of the checksum list.
    UpdtSaved rowSaved[UPDT_PATCH_INFO_MAX_ROWS] = {};
    UpdtSaved checksumSaved = UpdtSaved::kUntouched;
};

// Bytes written and verified so far, and all bytes to write and verify, of
// the progress P 60 to P 100.
struct UpdtProgress {
    uint64_t ullDoneBytes = 0;
    uint64_t ullAllBytes = 0;
};

// What the staging for the next boot of this run left on the volume, so
// that a flash model whose images stay old can take it back.
struct UpdtStaged {
    bool blDone = false;           // the set is staged, whole and synced
    bool blRoot = false;           // with a root archive from this patch
    bool blMadeTar = false;        // decompressed to VemoUpgrade.tar
    bool blMovedTgz = false;       // hda1.tgz moved as VemoUpgrade.tar.gz
    bool blMovedPackages = false;  // the packages moved out of the patch
    bool blMovedIndexdb = false;   // indexdb.tgz moved out of the patch
};

// The step of the plain update that failed.
enum class UpdtFailedStep {
    kNone,
    kBootImages,  // a step of the boot images before their verification or write
    kUsbVerify,   // the verification of the images on the USB boot device
    kFlashWrite,  // the write of the flash partitions
    kStaging,     // the staging for the next boot
    // The staging of a flash model, before any partition was touched:
    // there is nothing to roll back.
    kFlashStaging,
};

struct UpdtRun {
    UpdtOptions opt;
    UPDTPatchVersion patch = {};        // the analysed patch (zeroed when not analysed)
    UpdtPlan plan = {};                 // the plan of the boot images
    std::vector<VEMOMTDFISRecord> fis;  // the FIS directory records (flash models)
    UpdtBackup backup;
    UpdtProgress progress;
    UpdtStaged staged;
    UPDTProgressStage stage = UPDT_STAGE_ANALYSE;
    int code = UPDT_OK;
    UpdtFailedStep failed = UpdtFailedStep::kNone;
    // USB boot device: the new images wait under temporary names for the
    // staging (VEMOBootStagePatch).
    bool blBootSwitchPending = false;
};

#endif
