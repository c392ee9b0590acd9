// VEMOBootInstallPatch: copies the patch's images to the boot partition and
// brings the partition's checksum list up to date.
#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "private/vemo_fd.h"
#include "private/vemo_io.h"
#include "private/vemo_log.h"
#include "updater/boot/checksum/checksum_text.h"
#include "updater/analyse/updt_version.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"
#include "updater/boot/usb/vemo_boot_state.h"

namespace {

// Writes `text` to a new temporary file in /tmp; its path, or "" on failure.
std::string WriteScratch(const std::string &text)
{
    char path[] = "/tmp/checksum.vemo.XXXXXX";
    vemo::UniqueFd fd(mkostemp(path, O_CLOEXEC));
    if (!fd.valid()) return "";
    if (!vemo::WriteFull(fd.get(), text.data(), text.size())) {
        unlink(path);
        return "";
    }
    if (fchmod(fd.get(), 0644) != 0 || fsync(fd.get()) != 0) {
        unlink(path);
        return "";
    }
    return path;
}

// The lines of a checksum list whose name field (the third word) is exactly
// `name`, each ending with a newline. False when the list cannot be read or
// holds no such line. A name that merely occurs in a line (another file's
// name that contains it, another case) does not count.
bool LinesNaming(const std::string &list, const char *name, std::string *out)
{
    vemo::UniqueFile fp(fopen(list.c_str(), "re"));
    if (!fp) return false;
    out->clear();
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, fp.get())) >= 0) {
        std::string line(buf, static_cast<size_t>(n));
        if (line.empty() || line[0] == '#') continue;
        vemo::checksum::Words words(line);
        std::string sum, size, field;
        if (words.Next(vemo::checksum::kWordMax, &sum) && words.Next(vemo::checksum::kWordMax, &size) &&
            words.Next(vemo::checksum::kNameMax, &field) && field == name) {
            if (line.back() != '\n') line += '\n';
            *out += line;
        }
    }
    bool failed = ferror(fp.get());
    free(buf);
    return !failed && !out->empty();
}

}  // namespace

namespace vemo::bootimg {

int InstallImages(const UpdtPlan *pPlan, int blBootOnly, bool deferSwitch, bool *pDeferred)
{
    *pDeferred = false;
    int err = 0;
    UPDTSysVersion sys = {};
    if (UPDTGetSysVersion("/", &sys, &err) != 0) {
        VEMO_LOG("Failed to get sys (/) info");
        return err;
    }
    UPDTPatchVersion patch = {};
    if (UPDTGetPatchVersion(gszPatchDir, &patch, &err) != 0) {
        VEMO_LOG("Failed to get patch (%s) info", gszPatchDir);
        return err;
    }

    const std::string patchList = PatchFile(VEMO_BOOT_CHECKSUM_FILE);
    const std::string bootList = BootFile(VEMO_BOOT_CHECKSUM_FILE);
    std::vector<const char *> names = {VEMO_BOOT_CHECKSUM_FILE};
    std::vector<const PATCHINFO *> rows;
    // The lines of the installed images, in table order.
    std::string lines;
    for (int i = 0; i < pPlan->nRows; i++) {
        const PATCHINFO &row = pPlan->rows[i];
        if (row.fneedupdate != 1 || strcmp(row.file, VEMO_BOOT_CHECKSUM_FILE) == 0) continue;
        if (!blBootOnly) {
            std::string found;
            if (!LinesNaming(patchList, row.file, &found)) {
                VEMO_LOG("Fail to get checksum. [%s in %s]", row.file, patchList.c_str());
                return -1;
            }
            lines += found;
        }
        rows.push_back(&row);
        names.push_back(row.file);
    }

    // What a killed run left under the temporary names only takes room.
    RemoveBootTemps(names);
    // The images, then (unless only the boot images are installed) the
    // checksum list, once the images it names are on the medium.
    std::vector<BootPut> puts;
    for (const PATCHINFO *row : rows) puts.push_back({PatchFile(row->file), row->file});
    std::string scratch;
    if (!blBootOnly) {
        scratch = WriteScratch(lines);
        if (scratch.empty()) {
            VEMO_LOG("fail to write the checksum list of the boot partition [%m]");
            return -1;
        }
        puts.push_back({scratch, VEMO_BOOT_CHECKSUM_FILE});
    }
    BootPlan plan;
    bool ok = PlanBootPuts(puts, &plan);
    if (ok && deferSwitch && plan.together && !blBootOnly) {
        // Every file whole under its temporary name; the names follow
        // later (SwitchBootFiles).
        std::vector<bool> staged;
        ok = StageBootFiles(puts, false, &staged);
        if (!ok) RemoveBootTemps(names);
        if (!scratch.empty()) unlink(scratch.c_str());
        if (!ok) {
            VEMO_LOG("fail to install patch.");
            SyncBootPartition();
            return -1;
        }
        *pDeferred = true;
        return SyncBootPartition() ? 0 : -1;
    }
    if (ok && deferSwitch && !blBootOnly)
        VEMO_LOG(
            "the boot partition has no room for the new images beside the old ones: they are installed "
            "before the staging");
    ok = ok && PutBootFiles(puts, plan, false);
    if (!scratch.empty()) unlink(scratch.c_str());
    if (!ok) {
        VEMO_LOG("fail to install patch.");
        SyncBootPartition();
        return -1;
    }

    // Boot images only: the lines of the installed images, and only when
    // patch and system have the same build.
    if (blBootOnly) {
        for (const PATCHINFO *row : rows) {
            if (patch.buildnumber != sys.buildnumber) break;
            if (UPDTReplaceChecksumLine(patchList.c_str(), bootList.c_str(), row->file) != 0) {
                VEMO_LOG("Fail to get update [%s] to checksum.vemo.", row->file);
                SyncBootPartition();
                return -1;
            }
        }
        if (patch.buildnumber == sys.buildnumber && !SyncPath(bootList)) VEMO_LOG("fail to sync %s", bootList.c_str());
    }
    // Everything on the medium before the run goes on.
    return SyncBootPartition() ? 0 : -1;
}

}  // namespace vemo::bootimg

extern "C" int VEMOBootInstallPatch(const UpdtPlan *pPlan, int blBootOnly)
{
    if (!VEMO_ARG_OK(NULL != pPlan, 0)) return -1;
    bool deferred = false;
    return vemo::bootimg::InstallImages(pPlan, blBootOnly, false, &deferred);
}
