// space_build_file_get: the running builds, one object per file
// "space_building_<pid>_<n>" in /tmp/space. The file of a process that is
// gone is removed.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_space.h"
#include "vemo_space_lists.h"
#include "vlibc_error.h"
#include "vlibc_file.h"
#include "vlibc_proc.h"
#include "vlibc_string.h"
#include "vlibc_szhash.h"

namespace {

// Scans the build folder and hands the caller a chain with one object for each record whose
// process still lives. The folder is opened and its owner and mode checked first; then each entry
// goes through name parsing, a liveness test, a key=value read given the names below, and Fill.
// One hash and one list of wanted keys serve all the records. Names that do not parse and records
// of dead processes are skipped, while a failure on a live record discards the whole chain.
const char *const kKeys[] = {"pid",        "path",           "space_type",       "device_type",      "step",
                             "build_task", "is_add_spare",   "pool_path",        "building_devices", "disks",
                             "raid_level", "reuse_space_id", "target_space_path"};

// The pid and the second number of a name that is wholly
// "space_building_<digits>_<digits>".
bool ParseName(const char *name, int *pid, int *num)
{
    static const char kPrefix[] = "space_building_";
    if (strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char *p = name + sizeof kPrefix - 1;
    // The first underscore after the prefix splits the numbers: "space_building_1234_2" gives pid
    // 1234 and number 2, while "space_building_1234" has no separator and is refused.
    const char *sep = strchr(p, '_');
    if (!sep) return false;
    uint64_t a = 0, b = 0;
    // The limit 0x7fffffff keeps both casts to int in range. A pid of 0 is refused, a second
    // number of 0 is not, and the outputs are written only once both have parsed.
    if (!vemo::ParseDecimal(std::string_view(p, static_cast<size_t>(sep - p)), 0x7fffffff, a) ||
        !vemo::ParseDecimal(sep + 1, 0x7fffffff, b) || a == 0)
        return false;
    *pid = static_cast<int>(a);
    *num = static_cast<int>(b);
    return true;
}

// A missing key reads as 0, so it cannot be told from a key written as 0.
int Number(const SzHash *keys, const char *key)
{
    const char *v = VLIBCSzHashGetValue(keys, key);
    return v ? vemo::LeadingSignedInt(v) : 0;
}

void Text(char *field, size_t size, const SzHash *keys, const char *key)
{
    vemo::space::CopyText(field, size, VLIBCSzHashGetValue(keys, key));
}

// A missing key leaves the list as it was allocated; a failed split is only logged and does not
// fail the record.
void Items(SzList **list, const SzHash *keys, const char *key)
{
    const char *v = VLIBCSzHashGetValue(keys, key);
    if (v && VLIBCStrTok(v, ",", list) < 0) VEMO_LOG_PRI(LOG_DEBUG, "Failed to VLIBCStrTok, val='%s'", v);
}

// The pid stored is the one written in the file, not the one from the name that the liveness test
// used. fileNum is not among the keys; the caller sets it from the name.
void Fill(SPACE_BUILD_FILE_OBJECT *o, const SzHash *keys)
{
    o->pid = Number(keys, "pid");
    Text(o->szPath, sizeof o->szPath, keys, "path");
    o->spaceType = Number(keys, "space_type");
    o->deviceType = Number(keys, "device_type");
    o->step = Number(keys, "step");
    o->buildTask = Number(keys, "build_task");
    o->addSpare = Number(keys, "is_add_spare");
    Text(o->szPoolPath, sizeof o->szPoolPath, keys, "pool_path");
    Items(&o->pBuildingDevices, keys, "building_devices");
    Items(&o->pDisks, keys, "disks");
    o->raidLevel = Number(keys, "raid_level");
    Text(o->szReuseSpaceId, sizeof o->szReuseSpaceId, keys, "reuse_space_id");
    Text(o->szTargetSpacePath, sizeof o->szTargetSpacePath, keys, "target_space_path");
}

// Closes the directory on every way out, exceptions included; closedir also closes the descriptor
// that fdopendir took over. It must be built with a non-null dir.
struct DirHold {
    DIR *dir;
    ~DirHold() { closedir(dir); }
};

}  // namespace

extern "C" int space_build_file_get(SPACE_BUILD_FILE_OBJECT **ppList)
try {
    // The result is assigned rather than appended, so the caller has to start with a null *ppList.
    if (!ppList || *ppList) {
        VEMO_LOG_PRI(LOG_DEBUG, "Parameter error");
        return -1;
    }
    // The folder is in /tmp: it holds build records only when it is root's
    // and nobody else may write it; its files are opened inside it.
    vemo::UniqueFd held = vemo::DirOpenNoFollow(SPACE_BUILD_DIR);
    struct stat st;
    if (!held.valid() || fstat(held.get(), &st) != 0) {
        // No folder means no builds: success, with *ppList still null.
        if (errno == ENOENT) return 0;
        if (errno == ELOOP || errno == ENOTDIR) {
            VEMO_LOG("%s is no folder of root's, ignored", SPACE_BUILD_DIR);
            return 0;
        }
        VEMO_LOG("Failed to access /tmp/space, errno=%m");
        return -1;
    }
    // One write bit for group or others is enough to reject: 0755 passes, 0775 and 1777 do not.
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        VEMO_LOG("%s is not root's own folder, ignored", SPACE_BUILD_DIR);
        return 0;
    }
    DIR *dir = fdopendir(held.get());
    // On success the stream owns the descriptor, so it is released here or it would be closed
    // twice. On failure `held` still closes it.
    if (dir) held.release();
    if (!dir) {
        if (errno == ENOENT) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
        VEMO_LOG("Failed to alloc open dir %s, errno=%m", SPACE_BUILD_DIR);
        return -1;
    }
    DirHold holdDir{dir};
    SzHash *keys = VLIBCSzHashAlloc(1024);
    SzList *wanted = VLIBCSzListAlloc(0);
    for (const char *k : kKeys)
        if (wanted && VLIBCSzListPush(&wanted, k) < 0) break;
    // A push that failed above leaves fewer than the 13 names, which this count catches.
    if (!keys || !wanted || wanted->nItem != static_cast<int>(sizeof kKeys / sizeof kKeys[0])) {
        VEMO_LOG("Failed to alloc hash, vemo_err = 0x%X", VLIBCErrorStateCode());
        VLIBCSzHashFree(keys);
        VLIBCSzListFree(wanted);
        return -1;
    }
    SPACE_BUILD_FILE_OBJECT *list = nullptr;
    int ret = 0;
    while (const struct dirent *entry = readdir(dir)) {
        int pid = 0, num = 0;
        if (!ParseName(entry->d_name, &pid, &num)) continue;
        char path[64];
        // The path is used only in the log message, as the opens go through the directory's
        // descriptor. Two ten-digit numbers make a 36-character name, which fits easily.
        if (snprintf(path, sizeof path, SPACE_BUILD_DIR "/%s", entry->d_name) >= static_cast<int>(sizeof path))
            continue;
        if (!VLIBCProcIsPidAlive(pid)) {
            struct stat fst;
            // The link itself is examined, not its target, so only a regular file is removed.
            if (fstatat(dirfd(dir), entry->d_name, &fst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(fst.st_mode))
                unlinkat(dirfd(dir), entry->d_name, 0);
            continue;
        }
        // Without this, a key missing from this file would keep the value of the previous one.
        VLIBCSzHashClear(keys);
        vemo::UniqueFd file = vemo::OpenRegularNoFollowAt(dirfd(dir), entry->d_name, O_RDONLY);
        // Reading through the descriptor's path keeps to the very file just opened, even if the
        // name is replaced meanwhile.
        if (!file.valid() || VLIBCFileGetKeys(vemo::DescriptorPath(file.get()).c_str(), wanted, &keys, "=") < 0) {
            VEMO_LOG_PRI(LOG_DEBUG, "Failed to alloc open %s, errno=%m", path);
            if (!file.valid() || VLIBCErrorStateCode() == VLIBERR_OPEN) VEMO_SET_ERR(VLIBERR_NO_SUCH_FILE);
            ret = -1;
            break;
        }
        SPACE_BUILD_FILE_OBJECT *object = space_build_file_object_alloc();
        if (!object) {
            VEMO_LOG("Failed to alloc space building object, errno=%m");
            ret = -1;
            break;
        }
        Fill(object, keys);
        object->fileNum = num;
        // Records read as A, B, C end up chained as A, C, B.
        space_build_file_object_push(&list, object);
    }
    VLIBCSzHashFree(keys);
    VLIBCSzListFree(wanted);
    if (ret < 0) {
        space_build_file_object_free(list);
        return -1;
    }
    *ppList = list;
    return 0;
}
VEMO_GUARD_END(-1)
