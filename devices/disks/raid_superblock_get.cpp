// raid_superblock_get: the md superblock of a device, read from "mdadm -E".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "private/vemo_run.h"
#include "vemo_raid_superblock.h"
#include "devices/vemo_raid_create.h"
#include "vlibc_string.h"

namespace {

// The names must match exactly; any other text falls through to RAID_LEVEL_5.
int LevelBit(const std::string &v)
{
    if (v == "raid5") return RAID_LEVEL_5;
    if (v == "raid1") return RAID_LEVEL_1;
    if (v == "raid0") return RAID_LEVEL_0;
    if (v == "raid10") return RAID_LEVEL_10;
    if (v == "raid6") return RAID_LEVEL_6;
    if (v == "linear") return RAID_LEVEL_LINEAR;
    return RAID_LEVEL_5;
}

// N is deduced from the destination array, so each field is bounded by its own size; longer text
// is cut and still terminated.
template <size_t N>
void Copy(char (&dst)[N], const std::string &src)
{
    snprintf(dst, N, "%s", src.c_str());
}

// One "key : value" line into the record; 0 or -1 (logged).
int Field(const std::string &key, const std::string &val, RAID_SUPERBLOCK *sb)
{
    if (key == "Version") {
        if (val.find('.') == std::string::npos) {
            VEMO_LOG("bad version format: '%s'.", val.c_str());
            return -1;
        }
        // The two numbers are read from either side of the first dot: "1.2" gives major 1 and
        // minor 2.
        sb->major = vemo::LeadingSignedInt(val.c_str());
        sb->minor = vemo::LeadingSignedInt(val.c_str() + val.find('.') + 1);
    } else if (key == "Array UUID" || key == "UUID") {
        // A note in brackets may follow the UUID. The cut starts one character before the bracket
        // to drop the blank as well: "ab:cd (local)" becomes "ab:cd". A bracket at index 0 is
        // handled apart, since 0 - 1 would wrap around.
        std::string uuid = val;
        size_t bracket = uuid.find('(');
        if (bracket != std::string::npos) uuid.erase(bracket == 0 ? 0 : bracket - 1);
        Copy(sb->szUUID, uuid);
    } else if (key == "Raid Devices") {
        sb->raidDisks = vemo::LeadingSignedInt(val.c_str());
    } else if (key == "Raid Level") {
        sb->level = LevelBit(val);
    } else if (key == "Name" || key == "Preferred Minor") {
        // The array name may carry a host in front, so the number is taken after the last colon:
        // "box:2" and a plain "2" both give "/dev/md2".
        size_t colon = val.rfind(':');
        const std::string num = colon == std::string::npos ? val : val.substr(colon + 1);
        Copy(sb->szMdPath, "/dev/md" + std::to_string(vemo::LeadingSignedInt(num.c_str())));
    } else if (key == "Device Role") {
        // "Active device 2" gives role 2, and a spare is marked by -1.
        if (val.rfind("Active device ", 0) == 0)
            sb->role = vemo::LeadingSignedInt(val.c_str() + strlen("Active device "));
        else if (val.rfind("spare", 0) == 0) sb->role = -1;
        else {
            VEMO_LOG("bad device order format: '%s'.", val.c_str());
            return -1;
        }
    } else if (key == "Events") {
        sb->events = vemo::LeadingSignedInt(val.c_str());
    }
    return 0;
}

// The trimming works on a writable C string, hence the copy with its own terminator. On failure
// the text stays as it was.
bool Trim(std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    if (VLIBCStrTrimSpace(buf.data(), nullptr) < 0) return false;
    text = buf.data();
    return true;
}

}  // namespace

// Returns 1 once mdadm has printed any line, even one with no known key, and 0 when it printed
// nothing. Fields without a matching line keep the caller's values, so pass a zeroed record; after
// -1 it may be partly filled.
extern "C" int raid_superblock_get(const char *szDevPath, RAID_SUPERBLOCK *pSb)
{
    if (!szDevPath || !pSb) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    const std::vector<std::string> argv = {"/sbin/mdadm", "-E", szDevPath};
    // A failed run is fatal only when it left no output; otherwise the text is parsed whatever the
    // exit status.
    if (vemo::RunCommand(argv, opt) < 0 && out.empty()) {
        VEMO_LOG("Failed to popen cmd = '/sbin/mdadm -E %s', errno=%m.", szDevPath);
        return -1;
    }
    int result = 0;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 1023) line.resize(1023);
        result = 1;
        // Splitting at the first colon keeps the later ones in the value: "Name : box:2" gives
        // "Name" and "box:2".
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string key = line.substr(0, colon), val = line.substr(colon + 1);
            if (!Trim(key) || !Trim(val)) {
                VEMO_LOG("Failed to trim key:'%s' or val: '%s'.", key.c_str(), val.c_str());
                return -1;
            }
            if (Field(key, val, pSb) != 0) return -1;
        } else if (line.rfind("this", 0) == 0) {
            // Some listings give the role in a table row without a colon: "this 1 8 17" sets role
            // 1.
            std::string val = line.substr(4);
            if (!Trim(val)) {
                VEMO_LOG("Failed to trim val: '%s'.", val.c_str());
                return -1;
            }
            pSb->role = vemo::LeadingSignedInt(val.c_str());
        }
    }
    return result;
}

// Gives the start of the data area in KiB, from sectors of 512 bytes: "2048 sectors" gives 1024.
// Unlike raid_superblock_get, it demands exit status 0 from mdadm. When it returns false, *pKiB is
// not written.
bool vemo::raid::DataOffsetKiB(const char *szDevPath, uint64_t *pKiB)
try {
    if (!szDevPath || !pKiB) return false;
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    if (vemo::RunCommand({"/sbin/mdadm", "-E", szDevPath}, opt) != 0) return false;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon), val = line.substr(colon + 1);
        if (!Trim(key) || key != "Data Offset" || !Trim(val)) continue;
        uint64_t sectors = 0;
        size_t used = 0;
        // The text after the number must be exactly " sectors", so that a value in another unit is
        // refused instead of being halved as if it were sectors.
        if (!vemo::ParseLeadingDecimal(val, UINT64_MAX, sectors, &used) || val.substr(used) != " sectors") return false;
        *pKiB = sectors / 2;
        return true;
    }
    return false;
}
VEMO_GUARD_END(false)
