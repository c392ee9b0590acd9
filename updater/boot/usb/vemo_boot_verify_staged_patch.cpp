// VEMOBootVerifyStagedPatch: checks the images that VEMOBootStagePatch left
// under their temporary names against the checksum list staged with them.
#include <stdio.h>
#include <syslog.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "updater/boot/checksum/checksum_text.h"
#include "updater/boot/checksum/checksum_verify.h"
#include "updater/boot/lock/boot_lock.h"
#include "updater/boot/usb/vemo_boot.h"
#include "updater/boot/usb/vemo_boot_files.h"

namespace {

// The entry line with its name field (the third word) replaced; false when
// the line has no such field.
bool Renamed(const std::string &line, const std::string &name, std::string *pOut)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // A line end closes a word as well, so a name that stands last on its line is replaced without
    // taking the newline along.
    auto end = [&](char c) { return blank(c) || c == '\n' || c == '\r'; };
    size_t pos = 0;
    // Steps over the first two words so that start lands on the name. In "12 34 zImage\n" start is
    // 6 and pos stops at 12, so the result is "12 34 ", the new name and the kept newline. A line
    // that ends before the third word gives false and leaves *pOut untouched.
    for (int word = 0; word < 2; word++) {
        while (pos < line.size() && blank(line[pos])) pos++;
        if (pos == line.size() || end(line[pos])) return false;
        while (pos < line.size() && !end(line[pos])) pos++;
    }
    while (pos < line.size() && blank(line[pos])) pos++;
    size_t start = pos;
    while (pos < line.size() && !end(line[pos])) pos++;
    if (pos == start) return false;
    *pOut = line.substr(0, start) + name + line.substr(pos);
    return true;
}

}  // namespace

// The staged list already carries the final names while the images still have temporary ones, so
// each entry is rewritten in memory to the temporary name before CheckEntry sees it. The first
// mismatch ends the check with -1.
extern "C" int VEMOBootVerifyStagedPatch(const UpdtPlan *pPlan)
{
    using namespace vemo::bootimg;
    if (!VEMO_ARG_OK(NULL != pPlan, 0)) return -1;
    const std::string list = BootTemp(VEMO_BOOT_CHECKSUM_FILE);
    vemo::UniqueFile fp(fopen(list.c_str(), "re"));
    if (!fp) {
        VEMO_LOG("fail to open the staged list %s [%m]", list.c_str());
        return -1;
    }
    std::vector<const char *> images = InstalledNames(pPlan);
    // This relies on InstalledNames putting the checksum list last; in another order an image
    // would drop out of the check and the list would be expected to name itself.
    images.pop_back();  // the list itself
    std::vector<bool> seen(images.size(), false);
    char line[vemo::checksum::kLineMax + 1];
    while (fgets(line, sizeof line, fp.get())) {
        // A leading '#' ends the reading rather than skipping one line, so an image named only
        // after it is reported as having no line.
        if (line[0] == '#') break;
        std::string name, renamed;
        if (!vemo::checksum::EntryName(line, &name)) continue;
        size_t i = 0;
        while (i < images.size() && name != images[i]) i++;
        // The temporary's name within the boot partition.
        std::string temp = i < images.size() ? BootTemp(images[i]) : "";
        // CheckEntry gets the directory separately, so only the part of the temporary path after
        // the last slash goes into the line. The index test comes first, so Renamed is not called
        // for a name without a match.
        if (i == images.size() || !Renamed(line, temp.substr(temp.rfind('/') + 1), &renamed)) {
            VEMO_LOG("the staged list %s names %s, which is not staged", list.c_str(), name.c_str());
            return -1;
        }
        vemo::checksum::Sums sums;
        int rc = vemo::checksum::CheckEntry(VEMO_BOOT_MOUNT, renamed.c_str(), &sums);
        if (rc != VEMO_CKSUM_OK) {
            VEMO_LOG("the staged %s does not match its line in %s [0x%04X]", images[i], list.c_str(), rc);
            return -1;
        }
        seen[i] = true;
    }
    // Matching lines alone are not enough: a list that is empty or breaks off early would pass the
    // loop above, so each installed image must have been seen. A repeated line only sets its flag
    // again.
    for (size_t i = 0; i < images.size(); i++) {
        if (!seen[i]) {
            VEMO_LOG("the staged list %s has no line of %s", list.c_str(), images[i]);
            return -1;
        }
    }
    return 0;
}
