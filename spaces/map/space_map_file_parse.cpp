// space_map_file_parse: reads the space map (an XML document naming each
// space with its arrays, volume group and logical volumes) into a list of
// space records.
#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_lvm.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"
#include "vemo_space_lists.h"

using vemo::space::CopyText;

namespace {

// Walks the XML tree from the root down and fills one record for each space element. ParseSpace
// reads the attributes first, because the reference attribute sets the space type that the
// handlers under the reference element switch on. The device element has to come before the
// reference element, since logical volumes are attached to the volume group it creates. Values are
// copied into the records, so these outlive the tree. Failures below the root are mostly logged
// and cost just the element concerned, not the whole parse.
const char *Text(const xmlChar *s) { return reinterpret_cast<const char *>(s); }

// The type test is needed because child lists can also hold text and comment nodes. Names are
// compared with regard to case.
bool Named(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// The value of an attribute node (freed by the holder).
struct AttrValue {
    xmlChar *value;
    // The last argument makes libxml2 put the text of entities in place of their references. An
    // empty attribute has no child nodes and gives NULL, which c_str turns into an empty string.
    explicit AttrValue(const xmlAttr *attr) : value(xmlNodeListGetString(attr->doc, attr->children, 1)) {}
    ~AttrValue() { xmlFree(value); }
    // A copy would free the same string a second time.
    AttrValue(const AttrValue &) = delete;
    AttrValue &operator=(const AttrValue &) = delete;
    const char *c_str() const { return value ? Text(value) : ""; }
};

bool IsAttr(const xmlAttr *attr, const char *name)
{
    return xmlStrcmp(attr->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// A size as this system writes it: the leading digits, 0 when there are
// none or they overflow.
uint64_t Size(const char *text)
{
    uint64_t value = 0;
    return vemo::ParseLeadingDecimal(text, UINT64_MAX, value) ? value : 0;
}

int LevelOf(const char *text)
{
    // Matching by prefix lets "raid5+spare", as space_map_raid_write puts it, read back as RAID 5.
    // The order matters: "raid10" must be tried before "raid1", which is a prefix of it.
    static const struct {
        const char *prefix;
        int level;
    } levels[] = {{"raid6", RAID_LEVEL_6}, {"raid5", RAID_LEVEL_5}, {"raid10", RAID_LEVEL_10},
                  {"raid1", RAID_LEVEL_1}, {"raid0", RAID_LEVEL_0}, {"linear", RAID_LEVEL_LINEAR}};
    for (const auto &l : levels)
        if (strncmp(text, l.prefix, strlen(l.prefix)) == 0) return l.level;
    VEMO_LOG("bad parameters: raid_level='%s'", text);
    return 0;
}

// Adds one array to the space from the attributes of a raid element; the disks element of a
// history copy is not looked at. The version attribute is accepted but its value is not kept, and
// an unknown attribute drops the whole array.
void space_map_raid_parse(const xmlNode *node, SPACE_INFO *space)
{
    RAID_INFO *raid = raid_info_alloc();
    if (!raid) return;
    for (const xmlAttr *attr = node->properties; attr; attr = attr->next) {
        AttrValue v(attr);
        if (IsAttr(attr, "path")) {
            CopyText(raid->szPath, v.c_str());
            // /dev/md2 gives 2. A path without a number right after "md", such as /dev/md/data,
            // gives -1.
            if (sscanf(raid->szPath, "/dev/md%" SCNd32, &raid->mdNum) != 1) raid->mdNum = -1;
        } else if (IsAttr(attr, "level")) {
            raid->level = LevelOf(v.c_str());
        } else if (IsAttr(attr, "uuid")) {
            CopyText(raid->szUUID, v.c_str());
        } else if (!IsAttr(attr, "version")) {
            VEMO_LOG("Unknown attr: '%s'", Text(attr->name));
            raid_info_free(raid);
            return;
        }
    }
    // On success the list holds the array, so it is freed here only when the append fails.
    if (vemo::space::RaidListAppend(&space->pRaidList, raid) != 0) {
        VEMO_LOG("Failed to push RAID: '%s'", raid->szPath);
        raid_info_free(raid);
    }
}

// Builds the volume group in three steps: its own attributes, then the arrays nested under raids,
// then the list of physical volumes taken from those arrays. An unknown attribute ends it before
// the second step, so a rejected group adds no arrays and leaves pVG null.
void ParseLvm(const xmlNode *node, SPACE_INFO *space)
{
    // A second lvm element replaces the group of the first instead of leaking it.
    lvm_vg_info_free(space->pVG);
    space->pVG = lvm_vg_info_alloc();
    LVM_VG_INFO *vg = space->pVG;
    if (!vg) {
        VEMO_LOG("Bad parameters");
        return;
    }
    for (const xmlAttr *attr = node->properties; attr; attr = attr->next) {
        AttrValue v(attr);
        const char *value = v.c_str();
        if (IsAttr(attr, "path")) {
            CopyText(vg->szPath, value);
            // /dev/vg1 gives the name "vg1", the text after the five characters of "/dev/". The
            // strnlen test covers a bare "/dev", where value + 5 would point past the terminator.
            // Another start is logged and sets no name, though szPath keeps the text.
            if (strncmp(value, "/dev", 4) != 0) VEMO_LOG("Bad vg path: %s", value);
            else CopyText(vg->szName, strnlen(value, 5) == 5 ? value + 5 : "");
        } else if (IsAttr(attr, "designed_pv_counts")) {
            vg->designedPVCount = vemo::LeadingSignedInt(value);
        } else if (IsAttr(attr, "uuid")) {
            CopyText(vg->szUUID, value);
        } else if (IsAttr(attr, "status")) {
            // Only the exact word "normal" gives 1; "crashed", which DeviceWrite uses for the
            // other state, and unknown words give 0.
            vg->normal = strcmp(value, "normal") == 0 ? 1 : 0;
        } else if (IsAttr(attr, "total_size")) {
            vg->ullTotalSize = Size(value);
        } else if (IsAttr(attr, "free_size")) {
            vg->ullFreeSize = Size(value);
        } else if (IsAttr(attr, "pe_size")) {
            vg->ullExtentSize = Size(value);
        } else {
            VEMO_LOG("Unknown attr: '%s'", Text(attr->name));
            lvm_vg_info_free(space->pVG);
            space->pVG = nullptr;
            return;
        }
    }
    for (const xmlNode *raids = node->children; raids; raids = raids->next) {
        if (!Named(raids, "raids")) continue;
        for (const xmlNode *raid = raids->children; raid; raid = raid->next)
            if (Named(raid, "raid")) space_map_raid_parse(raid, space);
    }
    // Each array of the space serves as a physical volume of the group, so this must wait until
    // the arrays are on the list. Arrays added by an earlier raid element of the same space are
    // included.
    for (const RAID_LIST *r = space->pRaidList; r; r = r->next)
        if (r->pInfo) VLIBCSzListPush(&vg->pPVList, r->pInfo->szPath);
}

// Arrays of a space with a volume group sit inside the lvm element, and an array used directly is
// a raid child of the device. DeviceWrite produces the same two shapes.
void ParseDevice(const xmlNode *node, SPACE_INFO *space)
{
    for (const xmlNode *child = node->children; child; child = child->next) {
        if (Named(child, "lvm")) ParseLvm(child, space);
        else if (Named(child, "raid")) space_map_raid_parse(child, space);
    }
}

// The path and dev_path of a volume or iscsitrg element; false (logged)
// for another attribute.
bool TargetAttrs(const xmlNode *node, char (&path)[257], char (&devPath)[128])
{
    // An attribute that is absent leaves its buffer as the caller set it, which is an empty string
    // for both callers.
    for (const xmlAttr *attr = node->properties; attr; attr = attr->next) {
        AttrValue v(attr);
        if (IsAttr(attr, "path")) {
            CopyText(path, v.c_str());
        } else if (IsAttr(attr, "dev_path")) {
            CopyText(devPath, v.c_str());
        } else {
            VEMO_LOG("Unknown attr: '%s'", Text(attr->name));
            return false;
        }
    }
    return true;
}

// Records a logical volume of a pool. Only the last part of devPath is used; the paths are rebuilt
// from the volume group, so the group must have been parsed already.
void space_map_lv_add(SPACE_INFO *space, const char *path, const char *devPath, int kind)
{
    LVM_VG_INFO *vg = space->pVG;
    if (!vg) {
        VEMO_LOG("<reference> SHOULD not be in front of <devices>");
        return;
    }
    const char *slash = strrchr(devPath, '/');
    if (!slash) {
        VEMO_LOG("not lv path: %s", devPath);
        return;
    }
    LVM_LV_INFO *lv = lvm_lv_info_alloc();
    if (!lv) return;
    lv->kind = kind;
    CopyText(lv->szReference, path);
    CopyText(lv->szName, slash + 1);
    // With group path /dev/vg1 and devPath /dev/vg1/volume_1 the name is "volume_1", szPath
    // becomes /dev/vg1/volume_1 and szDevice becomes /dev/mapper/vg1-volume_1.
    snprintf(lv->szPath, sizeof lv->szPath, "%s/%s", vg->szPath, lv->szName);
    snprintf(lv->szDevice, sizeof lv->szDevice, "/dev/mapper/%s-%s", vg->szName, lv->szName);
    lvm_lv_info_push(&vg->pLVList, lv);
}

// The space type decides where the element goes: for a volume its path becomes the reference of
// the space itself, and for a pool it becomes one more logical volume. The type must be set before
// this call.
void space_map_volume_parse(const xmlNode *node, SPACE_INFO *space)
{
    char path[257] = "", devPath[128] = "";
    if (!TargetAttrs(node, path, devPath)) return;
    if (space->type == SPACE_TYPE_VOLUME) CopyText(space->szReference, path);
    else if (space->type == SPACE_TYPE_STORAGE_POOL) space_map_lv_add(space, path, devPath, LVM_LV_KIND_VOLUME);
    else VEMO_LOG("can not distinguish which space it is referenced: %d", space->type);
}

void space_map_iscsitrg_parse(const xmlNode *node, SPACE_INFO *space)
{
    char path[257] = "", devPath[128] = "";
    if (!TargetAttrs(node, path, devPath)) return;
    if (space->type == SPACE_TYPE_ISCSI_LUN) CopyText(space->szReference, path);
    else if (space->type == SPACE_TYPE_STORAGE_POOL) space_map_lv_add(space, path, devPath, LVM_LV_KIND_ISCSI);
    else VEMO_LOG("not iscsitrg tag");
}

// The plural groups keep the type that the reference attribute gave the space. A single volume or
// iscsitrg element directly below sets the type itself.
void ParseReference(const xmlNode *node, SPACE_INFO *space)
{
    for (const xmlNode *child = node->children; child; child = child->next) {
        if (Named(child, "volumes")) {
            for (const xmlNode *v = child->children; v; v = v->next)
                if (Named(v, "volume")) space_map_volume_parse(v, space);
        } else if (Named(child, "volume")) {
            // Set before the call so that space_map_volume_parse takes the branch that fills
            // szReference, whatever the attribute said.
            space->type = SPACE_TYPE_VOLUME;
            space_map_volume_parse(child, space);
        } else if (Named(child, "iscsitrgs")) {
            for (const xmlNode *t = child->children; t; t = t->next)
                if (Named(t, "iscsitrg")) space_map_iscsitrg_parse(t, space);
        } else if (Named(child, "iscsitrg")) {
            space->type = SPACE_TYPE_ISCSI_LUN;
            space_map_iscsitrg_parse(child, space);
        }
    }
}

// Derives the type from the form of the reference: "/volume1" is a volume, the words starting with
// "@" select pool, unused or SSD cache, and text that fits none of these, even an empty one, is
// taken as an iSCSI LUN.
void SetReference(SPACE_INFO *space, const char *value)
{
    static const char kCache[] = "@ssd_cache";
    if (strncmp(value, "/volume", 7) == 0) {
        space->type = SPACE_TYPE_VOLUME;
    } else if (strcmp(value, "@storage_pool") == 0) {
        space->type = SPACE_TYPE_STORAGE_POOL;
    } else if (strcmp(value, "@unused") == 0) {
        space->type = SPACE_TYPE_UNUSED;
    } else if (strncmp(value, kCache, sizeof kCache - 1) == 0) {
        // The prefix and its colon; a bare prefix leaves an empty reference.
        space->type = SPACE_TYPE_SSD_CACHE;
        // sizeof kCache is 11, the ten characters of the prefix and its NUL, so the count reaches
        // one character past the prefix: "@ssd_cache:/volume1" leaves "/volume1". A bare prefix
        // stops at 10, on the terminator.
        value += strnlen(value, sizeof kCache);
    } else {
        space->type = SPACE_TYPE_ISCSI_LUN;
    }
    CopyText(space->szReference, value);
    // Takes szPath as it stands now, so the path attribute has to come before reference in the
    // file. space_map_spaces_write puts them in that order.
    CopyText(space->szDevice, space->szPath);
}

// Returns a record owned by the caller, or null when it cannot be allocated. Attributes other than
// path and reference are ignored here, unlike in the raid and lvm elements.
SPACE_INFO *ParseSpace(const xmlNode *node)
{
    SPACE_INFO *space = space_info_alloc();
    if (!space) {
        xmlChar *path = xmlGetProp(node, reinterpret_cast<const xmlChar *>("path"));
        VEMO_LOG("Failed to alloc for space name='%s'", path ? Text(path) : "");
        xmlFree(path);
        return nullptr;
    }
    // Has to run before the children are read, because they depend on the type set by
    // SetReference.
    for (const xmlAttr *attr = node->properties; attr; attr = attr->next) {
        AttrValue v(attr);
        if (IsAttr(attr, "path")) CopyText(space->szPath, v.c_str());
        else if (IsAttr(attr, "reference")) SetReference(space, v.c_str());
    }
    for (const xmlNode *child = node->children; child; child = child->next) {
        if (Named(child, "device")) ParseDevice(child, space);
        else if (Named(child, "reference")) ParseReference(child, space);
    }
    return space;
}

}  // namespace

// Returns the number of records pushed, 0 for a file that does not exist, or -1 when the document
// cannot be used. In the last two cases *ppList is left as it was.
extern "C" int space_map_file_parse(const char *szFile, SPACE_INFO **ppList)
try {
    if (!szFile || !strstr(szFile, ".xml") || !ppList) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    struct stat st;
    // Other stat errors are not decided here: the parser then tries the file and reports the
    // failure.
    if (vemo::EntryStat(szFile, &st) != 0 && errno == ENOENT) return 0;
    // Only elements and their attributes are read: the blank text between
    // them is not kept, and the tree is never changed.
    xmlDoc *doc = xmlReadFile(szFile, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_COMPACT);
    if (!doc) {
        VEMO_LOG("Failed to parse %s\n", szFile);
        return -1;
    }
    // Frees the tree on each return below, and also if an exception leaves the function.
    std::unique_ptr<xmlDoc, void (*)(xmlDoc *)> hold(doc, xmlFreeDoc);
    const xmlNode *root = xmlDocGetRootElement(doc);
    if (!root) {
        VEMO_LOG("Failed to get root node from %s\n", szFile);
        return -1;
    }
    if (!Named(root, "spaces")) {
        VEMO_LOG("Bad root tag name %s\n", Text(root->name));
        return -1;
    }
    int count = 0;
    for (const xmlNode *node = root->children; node; node = node->next) {
        if (!Named(node, "space")) continue;
        SPACE_INFO *space = ParseSpace(node);
        // A space that could not be allocated is left out of the count, and the parse goes on with
        // the next one.
        if (!space) continue;
        space_info_push(ppList, space);
        ++count;
    }
    return count;
}
VEMO_GUARD_END(-1)
