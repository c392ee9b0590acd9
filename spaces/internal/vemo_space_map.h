// The writer of the space map and of its history copies: the document of a
// space list as plain formatted text, one tab per indent level.
#ifndef VEMO_SPACE_MAP_H
#define VEMO_SPACE_MAP_H

#include <string>

#include "vemo_lvm.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"

namespace vemo::space {

// Live map: arrays without their member disks; history copy: with them.
enum class MapMode { Live, History };

// The text as an attribute value: &, <, >, " and line breaks and tabs as
// references; other control characters, which XML cannot carry, left out.
std::string space_map_attr_escape(const char *text);

// `n` tabs.
std::string space_map_indent(int n);

// A raid element at `indent`; in history mode with a disks element.
void space_map_raid_write(std::string &out, const RAID_INFO *raid, int indent, MapMode mode);

// A volume or iscsitrg element at `indent`.
void space_map_volume_write(std::string &out, int indent, const char *path, const char *devPath);
void space_map_iscsitrg_write(std::string &out, int indent, const char *path, const char *devPath);

// One element per LV of the VG of kind `kind` (LVM_LV_KIND), at `indent`.
void space_map_lv_elements_write(std::string &out, const LVM_VG_INFO *vg, int kind, int indent);

// The whole document for the list.
std::string space_map_spaces_write(const SPACE_INFO *list, MapMode mode);

}  // namespace vemo::space

#endif
