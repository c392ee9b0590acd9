// vemo-space-life: takes one storage space of the simulated box through its
// life with the SDK's own operations, and shows it after every step.
//
//   vemo-space-life --schema XSD [--real-tools] DISK1 DISK2 SPARE NEW
//
// made:     DISK1 and DISK2 are initialised for a VHR volume (redundancy 1),
//           their partition 5 mirrored, the array made the PV of a new VG
//           whose LV "lv" serves /volume1 (lvm2's vgcreate and lvcreate: the
//           SDK makes neither), the super blocks written and the space map
//           rebuilt;
// degraded: the mirror half on DISK2 is failed and removed;
// repaired: SPARE is initialised for the space and the RAID task runner
//           rebuilds the mirror onto it;
// grown:    NEW is initialised for the space and the runner grows the
//           array by it (RAID 1 becomes RAID 5);
// deleted:  the space is deleted by its path.
//
// After every step it prints the spaces that space_info_enum finds, the map
// file and `mdadm -E` (Debian's) of the array members, and checks the map
// against the schema with xmllint. It ends 0 when every step had the
// outcome it should, else 1. Runs only inside the simulated box, or, with
// --real-tools, in a box whose kernel has md and the device mapper: there
// it also shows Debian's mdadm -D, /proc/mdstat, pvs, vgs and lvs after
// each step, sets them beside the SDK's view (tools/real_view.h), says per
// step whether they agree and ends with the count of steps where they do
// not (not 0: exit status 1).
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "real_view.h"
#include "vemo_lvm.h"
#include "vemo_raid.h"
#include "vemo_space.h"
#include "vemo_space_block.h"
#include "vemo_space_delete.h"
#include "vemo_space_init.h"
#include "vemo_space_names.h"
#include "vemo_space_raid_task.h"
#include "vemo_space_task.h"
#include "vlibc_error.h"

namespace {

const char kMapFile[] = "/tmp/space/space_mapping.xml";
const char kDebianMdadm[] = "/run/vemo_platform/debian-mdadm";
const char kReference[] = "/volume1";

std::string g_schema;
int g_failures = 0;
bool g_realTools = false;
int g_steps = 0, g_disagreeing = 0;
// The array members and disks shown last: after the deletion they are
// looked at once more.
std::vector<std::string> g_lastMembers;

struct ListFree {
    SzList *p = nullptr;
    ListFree() : p(VLIBCSzListAlloc(0)) {}
    explicit ListFree(const std::vector<std::string> &items) : p(VLIBCSzListAlloc(0))
    {
        for (const std::string &s : items) VLIBCSzListPush(&p, s.c_str());
    }
    ~ListFree() { VLIBCSzListFree(p); }
    ListFree(const ListFree &) = delete;
    ListFree &operator=(const ListFree &) = delete;
};

struct SpaceFree {
    SPACE_INFO *p = nullptr;
    ~SpaceFree() { space_info_free(p); }
};

void Fail(const char *what)
{
    printf("FAILED: %s (error 0x%X)\n", what, VLIBCErrorStateCode());
    ++g_failures;
}

const char *TypeName(int type)
{
    switch (type) {
    case SPACE_TYPE_VOLUME:
        return "volume";
    case SPACE_TYPE_ISCSI_LUN:
        return "iSCSI LUN";
    case SPACE_TYPE_STORAGE_POOL:
        return "storage pool";
    case SPACE_TYPE_SSD_CACHE:
        return "SSD cache";
    case SPACE_TYPE_UNUSED:
        return "unused";
    default:
        return "?";
    }
}

const char *DeviceTypeName(int deviceType)
{
    switch (deviceType) {
    case SPACE_DEVICE_VHR:
        return "VHR";
    case SPACE_DEVICE_RAID:
        return "RAID";
    case SPACE_DEVICE_BASIC:
        return "basic";
    case SPACE_DEVICE_MD_HIGH:
        return "md above 100";
    case SPACE_DEVICE_MD_MIXED:
        return "md mixed";
    case SPACE_DEVICE_MULTI_RAID:
        return "multi RAID";
    default:
        return "?";
    }
}

std::string StatusText(int status)
{
    if (status == 0) return "sound";
    std::string s;
    const std::pair<int, const char *> bits[] = {{SPACE_STATUS_RAID_CRASHED, "crashed"},
                                                 {SPACE_STATUS_RAID_DEGRADED, "degraded"},
                                                 {SPACE_STATUS_VG_ABNORMAL, "VG abnormal"},
                                                 {SPACE_STATUS_BUILDING, "building"}};
    for (const auto &[bit, name] : bits)
        if (status & bit) s += (s.empty() ? "" : ", ") + std::string(name);
    return s;
}

const char *LevelName(int level)
{
    switch (level) {
    case RAID_LEVEL_0:
        return "RAID 0";
    case RAID_LEVEL_1:
        return "RAID 1";
    case RAID_LEVEL_5:
        return "RAID 5";
    case RAID_LEVEL_6:
        return "RAID 6";
    case RAID_LEVEL_10:
        return "RAID 10";
    case RAID_LEVEL_LINEAR:
        return "linear";
    default:
        return "?";
    }
}

std::string DiskStateText(int state)
{
    std::string s;
    const std::pair<int, const char *> bits[] = {{RAID_DISK_IN_SYNC, "in sync"}, {RAID_DISK_FAULTY, "faulty"},
                                                 {RAID_DISK_ERROR, "error"},     {RAID_DISK_SPARE_SLOT, "spare slot"},
                                                 {RAID_DISK_SPARE, "spare"},     {RAID_DISK_NOT_MEMBER, "not member"}};
    for (const auto &[bit, name] : bits)
        if (state & bit) s += (s.empty() ? "" : ", ") + std::string(name);
    return s.empty() ? "-" : s;
}

std::string Mib(uint64_t bytes)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buf;
}

// The spaces as space_info_enum gives them; the members of their arrays go
// to `pMembers`.
int ShowSpaces(std::vector<std::string> *pMembers)
{
    SpaceFree list;
    SPACE_FILTER all{};
    const int n = space_info_enum(&all, &list.p);
    printf("-- space_info_enum: %d space(s)\n", n);
    if (n < 0) return n;
    for (const SPACE_INFO *s = list.p; s; s = s->next) {
        printf("  %s: %s, %s, %s, %s, redundancy %d, size %s\n", s->szPath, s->szReference, TypeName(s->type),
               DeviceTypeName(s->deviceType), StatusText(s->status).c_str(), s->redundancy, Mib(s->ullSize).c_str());
        if (s->pVG)
            printf("    VG %s (%s), %s of %s free\n", s->pVG->szPath, s->pVG->szUUID, Mib(s->pVG->ullFreeSize).c_str(),
                   Mib(s->pVG->ullTotalSize).c_str());
        for (const RAID_LIST *r = s->pRaidList; r; r = r->next) {
            const RAID_INFO *md = r->pInfo;
            if (!md) continue;
            const char *status = md->status == RAID_STATUS_NORMAL     ? "normal"
                                 : md->status == RAID_STATUS_DEGRADED ? "degraded"
                                 : md->status == RAID_STATUS_CRASHED  ? "crashed"
                                                                      : "?";
            printf("    %s: %s, %s, %d device(s), %d active, size %s\n", md->szPath, LevelName(md->level), status,
                   md->raidDisks, md->activeDisks, Mib(md->ullSize).c_str());
            for (const RAID_DISK *d = md->pDisks; d; d = d->next) {
                printf("      %s slot %d: %s\n", d->szPath, d->slot, DiskStateText(d->state).c_str());
                if (pMembers) pMembers->push_back(d->szPath);
            }
        }
    }
    return n;
}

// The map file and its check against the schema: true when it validates.
bool ShowMap()
{
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    printf("-- map %s\n", kMapFile);
    if (access(kMapFile, F_OK) != 0) {
        printf("  (none)\n");
        return false;
    }
    FILE *f = fopen(kMapFile, "re");
    if (f) {
        char line[1024];
        while (fgets(line, sizeof line, f)) printf("  %s", line);
        fclose(f);
    }
    out.clear();
    opt.merge_stderr = true;
    const int rc = vemo::RunCommand({"xmllint", "--noout", "--schema", g_schema, kMapFile}, opt);
    printf("-- xmllint --schema: %s", out.c_str());
    if (rc != 0) printf("  (exit status %d)\n", rc);
    return rc == 0;
}

// Debian's `mdadm -E` of each member; the number of members that carry an
// md superblock.
int ShowSuperblocks(const std::vector<std::string> &members)
{
    int carrying = 0;
    for (const std::string &m : members) {
        std::string out;
        vemo::RunOptions opt;
        opt.output = &out;
        opt.merge_stderr = true;
        if (vemo::RunCommand({kDebianMdadm, "-E", m}, opt) == 0) ++carrying;
        printf("-- mdadm -E %s\n", m.c_str());
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            printf("  %s\n", out.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    return carrying;
}

// The volume the life is about, freshly read; NULL when it is gone.
SPACE_INFO *Volume()
{
    SPACE_INFO *list = nullptr;
    SPACE_FILTER filter{};
    filter.szReference = kReference;
    if (space_info_enum(&filter, &list) <= 0) {
        space_info_free(list);
        return nullptr;
    }
    SPACE_INFO *rest = list->next;
    list->next = nullptr;
    space_info_free(rest);
    return list;
}

const RAID_INFO *FirstRaid(const SPACE_INFO *s) { return s && s->pRaidList ? s->pRaidList->pInfo : nullptr; }

// Whether the disk of every member of the space's array carries the
// space's super block, naming the array.
bool BlocksNameTheArray(const SPACE_INFO *s)
{
    const RAID_INFO *md = FirstRaid(s);
    if (!md || !md->pDisks) return false;
    bool all = true;
    for (const RAID_DISK *d = md->pDisks; d; d = d->next) {
        VEMO_BLOCK *block = space_block_alloc();
        bool named = block && space_disk_block_get(d->szPath, block) == 1 && !strcmp(block->szSpacePath, kReference);
        bool listed = false;
        for (int i = 0; named && block->pRaidUUIDs && i < block->pRaidUUIDs->nItem; ++i)
            listed = listed || !strcmp(VLIBCSzListGet(block->pRaidUUIDs, i), md->szUUID);
        if (!named || !listed) {
            printf("  the super block of the disk of %s does not name %s (%s)\n", d->szPath, md->szPath, md->szUUID);
            all = false;
        }
        space_block_free(block);
    }
    return all;
}

// Prints the step's outcome: `ok` when it is what the step should leave.
void Outcome(const char *step, bool ok, const std::string &what)
{
    printf("== %s: %s (%s)\n\n", step, ok ? "ok" : "NOT AS EXPECTED", what.c_str());
    if (!ok) ++g_failures;
}

// The super block of each disk of the members.
void ShowBlocks(const std::vector<std::string> &members)
{
    std::set<std::string> seen;
    for (const std::string &m : members) {
        std::string disk = m;
        while (!disk.empty() && disk.back() >= '0' && disk.back() <= '9') disk.pop_back();
        if (!seen.insert(disk).second) continue;
        VEMO_BLOCK *block = space_block_alloc();
        if (!block) continue;
        const int rc = space_disk_block_get(disk.c_str(), block);
        printf("-- space super block of %s: ", disk.c_str());
        if (rc == 1) {
            printf("%s %s, VG %s, %d PV(s), RAID", TypeName(block->spaceType), block->szSpacePath, block->szVGPath,
                   block->pvCount);
            for (int i = 0; block->pRaidUUIDs && i < block->pRaidUUIDs->nItem; ++i)
                printf(" %s", VLIBCSzListGet(block->pRaidUUIDs, i));
            printf("\n");
        } else {
            printf("%s\n", rc == 0 ? "none" : "unreadable");
        }
        space_block_free(block);
    }
}

// The real tools' view after a step, and whether the SDK's agrees with it.
void CompareWithTools(const char *step)
{
    ++g_steps;
    realview::Compare c;
    c.TakeWatch();
    SpaceFree list;
    SPACE_FILTER all{};
    std::set<std::string> sdkArrays, sdkVgs;
    if (space_info_enum(&all, &list.p) < 0) c.Note("space_info_enum failed");
    for (const SPACE_INFO *s = list.p; s; s = s->next) {
        for (const RAID_LIST *r = s->pRaidList; r; r = r->next) {
            if (!r->pInfo) continue;
            c.Array(*r->pInfo);
            sdkArrays.insert(r->pInfo->szPath);
            c.Same(std::string(r->pInfo->szPath) + " degraded space", (s->status & SPACE_STATUS_RAID_DEGRADED) != 0,
                   r->pInfo->status == RAID_STATUS_DEGRADED);
        }
        if (s->pVG) {
            c.Vg(*s->pVG);
            sdkVgs.insert(s->pVG->szPath);
            if (!strncmp(s->szPath, s->pVG->szPath, strlen(s->pVG->szPath)) && s->szPath[strlen(s->pVG->szPath)] == '/')
                c.Lv(s->szPath, s->ullSize);
        }
    }
    printf("-- /proc/mdstat\n");
    for (const std::string &l : realview::Lines(realview::ReadFile("/proc/mdstat"))) printf("  %s\n", l.c_str());
    const std::vector<std::string> running = realview::RunningDataArrays();
    for (const std::string &md : running) {
        printf("-- mdadm -D %s\n", md.c_str());
        for (const std::string &l : realview::Lines(realview::Output({"/sbin/mdadm", "-D", md})))
            printf("  %s\n", l.c_str());
    }
    // The data arrays and VGs the kernel and lvm2 have are those of the
    // SDK's spaces (none once the space is deleted).
    c.Same("data arrays", realview::Compare::Join({sdkArrays.begin(), sdkArrays.end()}),
           realview::Compare::Join(running));
    for (const char *tool : {"pvs", "vgs", "lvs"}) {
        printf("-- %s\n", tool);
        for (const std::string &l : realview::Lines(realview::Output({std::string("/sbin/") + tool})))
            printf("  %s\n", l.c_str());
    }
    std::vector<std::string> realVgs;
    for (const auto &row : realview::Report("vgs", "vg_name,vg_uuid"))
        if (!row.empty()) realVgs.push_back("/dev/" + row[0]);
    c.Same("VGs", realview::Compare::Join({sdkVgs.begin(), sdkVgs.end()}), realview::Compare::Join(realVgs));
    // Members the SDK no longer shows carry no md superblock for Debian's
    // mdadm either.
    if (sdkArrays.empty())
        for (const std::string &m : g_lastMembers) c.Same(m + " md superblock", false, realview::Examine(m).found);
    // The arrays the map names are the ones the kernel runs, with their UUIDs.
    static const std::regex raid("<raid path=\"([^\"]*)\" uuid=\"([^\"]*)\" level=\"([^\"+]*)");
    const std::string map = realview::ReadFile(kMapFile);
    for (auto it = std::sregex_iterator(map.begin(), map.end(), raid); it != std::sregex_iterator(); ++it) {
        const realview::RealArray d = realview::Detail((*it)[1]);
        if (!d.found) {
            c.Note("the map names " + (*it)[1].str() + ", the kernel runs no such array");
            continue;
        }
        c.Same("the map's UUID of " + (*it)[1].str(), (*it)[2].str(), d.uuid);
        c.Same("the map's level of " + (*it)[1].str(), (*it)[3].str(), d.level);
    }
    if (c.diffs.empty()) {
        printf("== %s: the SDK and the real tools agree (%d checks)\n\n", step, c.checks);
        return;
    }
    ++g_disagreeing;
    printf("== %s: the SDK and the real tools DISAGREE (%zu of %d checks)\n", step, c.diffs.size(), c.checks);
    for (const std::string &d : c.diffs) printf("  differs: %s\n", d.c_str());
    printf("\n");
}

// Everything shown after a step; false when the map does not validate.
// `pCarrying` (or NULL) gets the number of members shown that carry an md
// superblock: those of the spaces found, else those shown last.
bool Show(const char *step, int *pCarrying = nullptr)
{
    printf("== after %s\n", step);
    std::vector<std::string> members;
    if (ShowSpaces(&members) < 0) Fail("space_info_enum");
    const bool valid = ShowMap();
    if (!valid) {
        printf("FAILED: the map does not validate against %s\n", g_schema.c_str());
        ++g_failures;
    }
    std::set<std::string> seen;
    std::vector<std::string> unique;
    for (const std::string &m : members)
        if (seen.insert(m).second) unique.push_back(m);
    if (unique.empty()) unique = g_lastMembers;
    const int carrying = ShowSuperblocks(unique);
    ShowBlocks(unique);
    if (pCarrying) *pCarrying = carrying;
    g_lastMembers = unique;
    if (g_realTools) CompareWithTools(step);
    return valid;
}

// The disks of `disks` that still carry a space super block.
int BlocksLeft(const std::vector<std::string> &disks)
{
    int left = 0;
    for (const std::string &d : disks) {
        VEMO_BLOCK *block = space_block_alloc();
        if (block && space_disk_block_get(d.c_str(), block) != 0) {
            printf("  %s still carries a space super block\n", d.c_str());
            ++left;
        }
        space_block_free(block);
    }
    return left;
}

// The partitions the space code plans for `disks` and makes on them, as
// groups by partition number; `pSpace` NULL for a new space.
bool InitDisks(const std::vector<std::string> &disks, SPACE_INFO *pSpace, int level, std::vector<int> *pPartNos,
               std::vector<std::vector<std::string>> *pGroups)
{
    ListFree list(disks);
    SPACE_DISK_INIT_REQ req{};
    req.redundancy = 1;
    req.deviceType = SPACE_DEVICE_VHR;
    req.pDisks = list.p;
    req.pSpace = pSpace;
    req.pRaidLevel = &level;
    SPACE_PARTITION *plan = nullptr;
    SzList *paths = nullptr;
    const int rc = space_disk_init(&req, &paths, &plan);
    VLIBCSzListFree(paths);
    if (rc != 0) {
        space_partition_list_free(plan);
        return false;
    }
    for (const SPACE_PARTITION *p = plan; p; p = p->next) {
        pPartNos->push_back(p->partNo);
        std::vector<std::string> members;
        for (int i = 0; p->pDisks && i < p->pDisks->nItem; ++i) members.push_back(VLIBCSzListGet(p->pDisks, i));
        pGroups->push_back(members);
        printf("  plan: partition %d of %llu sectors on", p->partNo, static_cast<unsigned long long>(p->ullSectors));
        for (const std::string &m : members) printf(" %s", m.c_str());
        printf("\n");
    }
    space_partition_list_free(plan);
    return !pPartNos->empty();
}

int Run(const char *program, const std::vector<std::string> &argv)
{
    std::string out;
    vemo::RunOptions opt;
    opt.output = &out;
    opt.merge_stderr = true;
    const int rc = vemo::RunCommand(argv, opt);
    if (rc != 0) printf("%s: %s exited %d:\n%s", program, argv[0].c_str(), rc, out.c_str());
    return rc;
}

void Progress(SPACE_TASK_PROGRESS *p)
{
    printf("  progress: step %d:", p->step);
    for (int i = 0; p->pList && i < p->pList->nItem; ++i) printf(" %s", VLIBCSzListGet(p->pList, i));
    printf("\n");
}

// Runs the RAID task runner on the volume with the new disks' groups.
bool RunTask(SPACE_INFO *pSpace, const std::vector<int> &partNos, const std::vector<std::vector<std::string>> &groups)
{
    std::vector<SPACE_DISK_GROUP> nodes(partNos.size());
    std::vector<std::unique_ptr<ListFree>> lists;
    for (size_t i = 0; i < partNos.size(); ++i) {
        // The runner takes disks, not partitions: each group holds the disks
        // prepared for its partition number.
        lists.push_back(std::make_unique<ListFree>(groups[i]));
        nodes[i].partNum = partNos[i];
        nodes[i].pDisks = lists.back()->p;
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    // The disks the task brings, which its super block rewrites take in.
    std::set<std::string> seen;
    std::vector<std::string> newDisks;
    for (const std::vector<std::string> &g : groups)
        for (const std::string &d : g)
            if (seen.insert(d).second) newDisks.push_back(d);
    ListFree taskDisks(newDisks);
    SPACE_TASK_CTX ctx{};
    ctx.pSpace = pSpace;
    ctx.pDisks = taskDisks.p;
    ctx.progress = Progress;
    const bool ok = !nodes.empty() && space_raid_task_run(&ctx, nodes.data()) == 0;
    return ok;
}

bool Made(const std::string &disk1, const std::string &disk2)
{
    printf("== made: a VHR volume on %s and %s\n", disk1.c_str(), disk2.c_str());
    std::vector<int> partNos;
    std::vector<std::vector<std::string>> groups;
    if (!InitDisks({disk1, disk2}, nullptr, RAID_LEVEL_1, &partNos, &groups)) {
        Fail("space_disk_init");
        return false;
    }
    ListFree mdPaths, vgPaths;
    if (space_path_unused_get(SPACE_PATH_MD, 1, &mdPaths.p) != 0 || mdPaths.p->nItem < 1 ||
        space_vg_path_unused_get(1, 1, &vgPaths.p) != 0 || vgPaths.p->nItem < 1) {
        Fail("no unused md or VG path");
        return false;
    }
    const std::string md = VLIBCSzListGet(mdPaths.p, 0), vg = VLIBCSzListGet(vgPaths.p, 0);
    std::vector<std::string> parts;
    for (const std::string &d : groups[0]) parts.push_back(d + std::to_string(partNos[0]));
    ListFree devices(parts);
    RAID_CREATE_INFO create{md.c_str(), nullptr, RAID_LEVEL_1, 0, static_cast<int32_t>(parts.size()), 0, devices.p, 0};
    if (raid_create(&create) != 0) {
        Fail("raid_create");
        return false;
    }
    printf("  %s: RAID 1 over", md.c_str());
    for (const std::string &p : parts) printf(" %s", p.c_str());
    printf("\n");
    if (lvm_pv_create(md.c_str()) != 0) {
        Fail("lvm_pv_create");
        return false;
    }
    const std::string vgName = vg.substr(strlen("/dev/"));
    if (Run("made", {"/sbin/vgcreate", vgName, md}) != 0 ||
        Run("made", {"/sbin/lvcreate", "-l100%VG", "-n", "lv", vgName}) != 0) {
        Fail("the volume group");
        return false;
    }
    printf("  %s: VG over %s, all of it for the LV %s/lv\n", vg.c_str(), md.c_str(), vg.c_str());

    SPACE_BLOCK_INIT_REQ init{};
    init.action = SPACE_BLOCK_FROM_REQUEST;
    init.spaceType = SPACE_TYPE_VOLUME;
    snprintf(init.szSpacePath, sizeof init.szSpacePath, "%s", kReference);
    if (space_block_reuse_id_needed(SPACE_TYPE_VOLUME, 0) == 1 &&
        space_reuse_id_unused_get(init.szReuseSpaceId, sizeof init.szReuseSpaceId) != 0) {
        Fail("space_reuse_id_unused_get");
        return false;
    }
    init.ssdCacheMode = VEMO_BLOCK_SSD_CACHE_NONE;
    init.lvmFlag = 1;
    snprintf(init.szVGPath, sizeof init.szVGPath, "%s", vg.c_str());
    init.pvCount = 1;
    {
        LVM_VG_SB_LIST *vgs = nullptr;
        lvm_vg_sb_enum(&vgs);
        for (const LVM_VG_SB_LIST *v = vgs; v; v = v->next)
            if (v->pVG && vg == v->pVG->szPath) snprintf(init.szVGUUID, sizeof init.szVGUUID, "%s", v->pVG->szUUID);
        lvm_vg_sb_list_free(vgs);
    }
    ListFree disks(groups[0]);
    init.pMdPaths = mdPaths.p;
    init.pDisks = disks.p;
    VEMO_BLOCK *block = space_block_alloc();
    const bool written = block && space_block_init(block, &init) == 0 && space_disk_block_set(disks.p, block) == 0;
    space_block_free(block);
    if (!written) {
        Fail("the super blocks");
        return false;
    }
    if (space_map_file_dump() < 0) {
        Fail("space_map_file_dump");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> disks;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--schema") && i + 1 < argc) g_schema = argv[++i];
        else if (!strcmp(argv[i], "--real-tools")) g_realTools = true;
        else disks.emplace_back(argv[i]);
    }
    if (g_schema.empty() || disks.size() != 4) {
        fprintf(stderr, "usage: %s --schema XSD [--real-tools] DISK1 DISK2 SPARE NEW\n", argv[0]);
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);

    // made
    {
        const bool done = Made(disks[0], disks[1]);
        const bool valid = Show("made");
        SpaceFree v{Volume()};
        const RAID_INFO *md = FirstRaid(v.p);
        Outcome("made", done && valid && v.p && v.p->status == 0 && md && md->raidDisks == 2 && BlocksNameTheArray(v.p),
                v.p ? std::string(v.p->szPath) + " " + StatusText(v.p->status) : "no space");
        if (!v.p || !md) return 1;
    }
    std::string mdPath;
    // degraded
    {
        SpaceFree v{Volume()};
        mdPath = FirstRaid(v.p)->szPath;
        const std::string member = disks[1] + "5";
        printf("== degraded: %s fails in %s\n", member.c_str(), mdPath.c_str());
        if (raid_remove_disk(mdPath.c_str(), member.c_str(), 1) != 0) Fail("raid_remove_disk");
        if (space_map_file_dump() < 0) Fail("space_map_file_dump");
    }
    {
        Show("degraded");
        SpaceFree v{Volume()};
        Outcome("degraded", v.p && (v.p->status & SPACE_STATUS_RAID_DEGRADED),
                v.p ? StatusText(v.p->status) : "no space");
        if (!v.p) return 1;
    }
    // repaired
    {
        SpaceFree v{Volume()};
        printf("== repaired: %s rebuilds the mirror\n", disks[2].c_str());
        std::vector<int> partNos;
        std::vector<std::vector<std::string>> groups;
        realview::Watch w;
        if (g_realTools) w = realview::StartWatch(mdPath, "/tmp/space-life.watch");
        if (!InitDisks({disks[2]}, v.p, RAID_LEVEL_1, &partNos, &groups)) Fail("space_disk_init");
        else if (!RunTask(v.p, partNos, groups)) Fail("space_raid_task_run");
        realview::StopWatch(w);
    }
    {
        Show("repaired");
        SpaceFree v{Volume()};
        const RAID_INFO *md = FirstRaid(v.p);
        Outcome("repaired", v.p && v.p->status == 0 && md && md->activeDisks == 2 && BlocksNameTheArray(v.p),
                v.p ? StatusText(v.p->status) : "no space");
        if (!v.p) return 1;
    }
    // grown
    uint64_t before = 0;
    {
        SpaceFree v{Volume()};
        before = FirstRaid(v.p) ? FirstRaid(v.p)->ullSize : 0;
        printf("== grown: %s joins the space\n", disks[3].c_str());
        std::vector<int> partNos;
        std::vector<std::vector<std::string>> groups;
        realview::Watch w;
        if (g_realTools) w = realview::StartWatch(FirstRaid(v.p)->szPath, "/tmp/space-life.watch");
        if (!InitDisks({disks[3]}, v.p, RAID_LEVEL_1, &partNos, &groups)) Fail("space_disk_init");
        else if (!RunTask(v.p, partNos, groups)) Fail("space_raid_task_run");
        realview::StopWatch(w);
    }
    {
        Show("grown");
        SpaceFree v{Volume()};
        const RAID_INFO *md = FirstRaid(v.p);
        Outcome("grown",
                v.p && v.p->status == 0 && md && md->raidDisks == 3 && md->ullSize > before && BlocksNameTheArray(v.p),
                md ? std::string(LevelName(md->level)) + " of " + std::to_string(md->raidDisks) + " devices, " +
                         Mib(md->ullSize)
                   : "no array");
        if (!v.p) return 1;
    }
    // deleted
    {
        SpaceFree v{Volume()};
        printf("== deleted: %s\n", v.p->szPath);
        if (space_delete_by_path(v.p->szPath) != 0) Fail("space_delete_by_path");
    }
    {
        int carrying = 0;
        Show("deleted", &carrying);
        // The failed disk left the space at the degradation: its block is
        // its own (a box shows such a disk as one to replace).
        const int blocks = BlocksLeft({disks[0], disks[2], disks[3]});
        SpaceFree v{Volume()};
        Outcome("deleted", !v.p && carrying == 0 && blocks == 0,
                v.p ? "still there"
                    : "gone, " + std::to_string(carrying) + " md superblock(s) and " + std::to_string(blocks) +
                          " space super block(s) left");
    }
    printf("== space life: %s\n", g_failures == 0 ? "every step as expected" : "FAILED");
    if (g_realTools) printf("%d of %d steps where the SDK and the real tools disagree\n", g_disagreeing, g_steps);
    return g_failures == 0 && g_disagreeing == 0 ? 0 : 1;
}
