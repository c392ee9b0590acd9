// The text of the space map and of its history copies. Every element is a
// start tag and an end tag on lines of their own, indented with tabs; every
// attribute value is escaped, so no name or path can break the document.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_log.h"
#include "vemo_disk_info.h"
#include "vemo_partition.h"
#include "vemo_smart.h"
#include "vemo_space_map.h"

namespace vemo::space {

namespace {

// Model and serial are written with at most this many characters.
constexpr size_t kIdentityMax = 63;

// A null result tells space_map_raid_write that the level is unknown. LevelOf is the reverse
// mapping, so a new level needs an entry in both.
const char *LevelText(int level)
{
    switch (level) {
    case RAID_LEVEL_0:
        return "raid0";
    case RAID_LEVEL_1:
        return "raid1";
    case RAID_LEVEL_5:
        return "raid5";
    case RAID_LEVEL_6:
        return "raid6";
    case RAID_LEVEL_10:
        return "raid10";
    case RAID_LEVEL_LINEAR:
        return "linear";
    default:
        return nullptr;
    }
}

// Compares the whole state value, so one that equals none of these constants gives an empty
// status.
const char *MemberStatus(int state)
{
    switch (state) {
    case RAID_DISK_IN_SYNC:
        return "normal";
    case RAID_DISK_FAULTY:
        return "failed";
    case RAID_DISK_ERROR:
        return "crashed";
    case RAID_DISK_SPARE_SLOT:
        return "rebuilding";
    case RAID_DISK_SPARE:
        return "spare";
    default:
        return "";
    }
}

// ` name="value"`, the value escaped.
std::string Attr(const char *name, const char *value)
{
    return std::string(" ") + name + "=\"" + space_map_attr_escape(value) + "\"";
}

std::string Attr(const char *name, long long value) { return Attr(name, std::to_string(value).c_str()); }

// Has a name of its own because passing an int to overloads for both long long and unsigned long
// long would be ambiguous. Going through the signed one would turn sizes above the signed range
// negative.
std::string AttrU(const char *name, unsigned long long value) { return Attr(name, std::to_string(value).c_str()); }

// The attribute text is added straight after the tag, since Attr starts each attribute with its
// own blank. Callers must pair this with a Close of the same tag and indent.
void Open(std::string &out, int indent, const char *tag, const std::string &attrs)
{
    out += space_map_indent(indent) + "<" + tag + attrs + ">\n";
}

void Close(std::string &out, int indent, const char *tag) { out += space_map_indent(indent) + "</" + tag + ">\n"; }

// One disk element for a member; false (logged) when the disk's identity
// cannot be read.
bool DiskWrite(std::string &out, const RAID_DISK *member, int indent)
{
    DISK_INFO *info = nullptr;
    if (disk_info_get(member->szPath, &info) != 1 || !info) {
        VEMO_LOG("failed to get disk info: [%s]", member->szPath);
        disk_info_free(info);
        return false;
    }
    // A copy, because info is freed before the element is written.
    std::string model(info->szModel);
    char firm[64] = "", serial[64] = "";
    // A failure here is only logged: the disk is still listed, with what the serial buffer then
    // holds.
    if (SmartFirmAndSerialRead(info->szDevPath, firm, sizeof firm, serial, sizeof serial) != 0)
        VEMO_LOG("SmartFirmAndSerialRead failed");
    int version = 0;
    if (SzList *disks = VLIBCSzListAlloc(0)) {
        // The layout call takes a list, so one is made for this single disk. If the list, the push
        // or the lookup fails, the element carries partition version 0.
        if (VLIBCSzListPush(&disks, info->szDevPath) < 0 || partition_layout_get_by_disk(disks, &version) != 0)
            version = 0;
        VLIBCSzListFree(disks);
    }
    disk_info_free(info);
    Open(out, indent, "disk",
         Attr("status", MemberStatus(member->state)) + Attr("dev_path", member->szPath) +
             Attr("model", model.substr(0, kIdentityMax).c_str()) +
             Attr("serial", std::string(serial).substr(0, kIdentityMax).c_str()) + Attr("partition_version", version) +
             Attr("slot", member->slot));
    Close(out, indent, "disk");
    return true;
}

void TargetWrite(std::string &out, const char *tag, int indent, const char *path, const char *devPath)
{
    Open(out, indent, tag, Attr("path", path) + Attr("dev_path", devPath));
    Close(out, indent, tag);
}

// With a volume group, the arrays go under lvm and raids at indent 5. Without one, only the first
// array of the list is written, directly under device at indent 3. ParseDevice accepts both
// shapes.
void DeviceWrite(std::string &out, const SPACE_INFO *space, MapMode mode)
{
    Open(out, 2, "device", "");
    if (const LVM_VG_INFO *vg = space->pVG) {
        Open(out, 3, "lvm",
             Attr("path", vg->szPath) + Attr("uuid", vg->szUUID) + Attr("designed_pv_counts", vg->designedPVCount) +
                 Attr("status", vg->normal ? "normal" : "crashed") + AttrU("total_size", vg->ullTotalSize) +
                 AttrU("free_size", vg->ullFreeSize) + AttrU("pe_size", vg->ullExtentSize));
        Open(out, 4, "raids", "");
        for (const RAID_LIST *r = space->pRaidList; r; r = r->next)
            if (r->pInfo) space_map_raid_write(out, r->pInfo, 5, mode);
        Close(out, 4, "raids");
        Close(out, 3, "lvm");
    } else if (space->pRaidList && space->pRaidList->pInfo) {
        space_map_raid_write(out, space->pRaidList->pInfo, 3, mode);
    }
    Close(out, 2, "device");
}

// The type chooses the kind of element, and the presence of a volume group chooses between one
// single element and a plural group listing logical volumes. The single form takes its values from
// the space itself.
void ReferenceWrite(std::string &out, const SPACE_INFO *space)
{
    const LVM_VG_INFO *vg = space->pVG;
    Open(out, 2, "reference", "");
    switch (space->type) {
    case SPACE_TYPE_VOLUME:
        if (!vg) {
            space_map_volume_write(out, 3, space->szReference, space->szPath);
        } else {
            Open(out, 3, "volumes", "");
            space_map_lv_elements_write(out, vg, LVM_LV_KIND_VOLUME, 4);
            Close(out, 3, "volumes");
        }
        break;
    case SPACE_TYPE_ISCSI_LUN:
        if (!vg) {
            space_map_iscsitrg_write(out, 3, space->szReference, space->szPath);
        } else {
            Open(out, 3, "iscsitrgs", "");
            space_map_lv_elements_write(out, vg, LVM_LV_KIND_ISCSI, 4);
            Close(out, 3, "iscsitrgs");
        }
        break;
    case SPACE_TYPE_STORAGE_POOL:
        // A pool gets both groups even when one has no entries. A pool without a volume group gets
        // two empty ones, since space_map_lv_elements_write accepts null.
        Open(out, 3, "volumes", "");
        space_map_lv_elements_write(out, vg, LVM_LV_KIND_VOLUME, 4);
        Close(out, 3, "volumes");
        Open(out, 3, "iscsitrgs", "");
        space_map_lv_elements_write(out, vg, LVM_LV_KIND_ISCSI, 4);
        Close(out, 3, "iscsitrgs");
        break;
    default:
        break;  // SSD caches and unused spaces hold nothing
    }
    Close(out, 2, "reference");
}

}  // namespace

// Makes one pass over the source, so an ampersand that it has just written is not escaped again. A
// null text gives an empty value.
std::string space_map_attr_escape(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; ++p) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the 0x20 test below.
        // As unsigned values they pass, which keeps multi-byte UTF-8 characters whole.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
        case '\n':
        case '\r':
            // Written as a number, so a newline becomes "&#10;". A parser would turn the literal
            // character in an attribute value into a blank.
            out += "&#" + std::to_string(c) + ";";
            break;
        default:
            // The remaining control characters are dropped, as XML 1.0 has no way to hold those
            // below 0x20, even as references.
            if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
            break;
        }
    }
    return out;
}

// Zero and negative depths give no tabs; a negative number cast to size_t would ask for a huge
// string.
std::string space_map_indent(int n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, '\t'); }

// Writes one array. An unknown level is logged and written as an empty attribute, so the array
// itself stays in the map. Member disks are listed only in History mode, which spares the normal
// map the disk queries made by DiskWrite.
void space_map_raid_write(std::string &out, const RAID_INFO *raid, int indent, MapMode mode)
{
    std::string level;
    if (const char *text = LevelText(raid->level)) {
        level = text;
        // The suffix is added once, however many spares there are: a RAID 5 with two of them gives
        // "raid5+spare". This is a bit test, while MemberStatus compares the whole value.
        for (const RAID_DISK *d = raid->pDisks; d; d = d->next)
            if (d->state & RAID_DISK_SPARE) {
                level += "+spare";
                break;
            }
    } else {
        VEMO_LOG("bad parameters");
    }
    // Superblock major 1 and minor 2 give "1.2".
    const std::string version = std::to_string(raid->sbMajor) + "." + std::to_string(raid->sbMinor);
    Open(out, indent, "raid",
         Attr("path", raid->szPath) + Attr("uuid", raid->szUUID) + Attr("level", level.c_str()) +
             Attr("version", version.c_str()));
    if (mode == MapMode::History) {
        Open(out, indent + 1, "disks", "");
        // The result is not used: a member whose identity cannot be read is left out and the
        // others are still written.
        for (const RAID_DISK *d = raid->pDisks; d; d = d->next) DiskWrite(out, d, indent + 2);
        Close(out, indent + 1, "disks");
    }
    Close(out, indent, "raid");
}

void space_map_volume_write(std::string &out, int indent, const char *path, const char *devPath)
{
    TargetWrite(out, "volume", indent, path, devPath);
}

void space_map_iscsitrg_write(std::string &out, int indent, const char *path, const char *devPath)
{
    TargetWrite(out, "iscsitrg", indent, path, devPath);
}

// Picks the logical volumes of one kind from the mixed list and keeps their order. A null group
// writes nothing.
void space_map_lv_elements_write(std::string &out, const LVM_VG_INFO *vg, int kind, int indent)
{
    for (const LVM_LV_INFO *lv = vg ? vg->pLVList : nullptr; lv; lv = lv->next) {
        if (lv->kind != kind) continue;
        if (kind == LVM_LV_KIND_VOLUME) space_map_volume_write(out, indent, lv->szReference, lv->szPath);
        else space_map_iscsitrg_write(out, indent, lv->szReference, lv->szPath);
    }
}

// A null list gives a document with an empty spaces element, which space_map_file_parse reads as 0
// spaces. In each space the device goes before the reference, because the parser needs the volume
// group before it can attach logical volumes.
std::string space_map_spaces_write(const SPACE_INFO *list, MapMode mode)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n";
    for (const SPACE_INFO *s = list; s; s = s->next) {
        // The blank before ">" is part of the form readers have always seen.
        out += space_map_indent(1) + "<space" + Attr("path", s->szPath) + Attr("reference", s->szReference) + " >\n";
        DeviceWrite(out, s, mode);
        ReferenceWrite(out, s);
        Close(out, 1, "space");
    }
    out += "</spaces>\n";
    return out;
}

}  // namespace vemo::space
