// The steps of the space enumeration: a clone of a map record with its
// arrays and volume group read anew, and the copies shared by the records
// of one pool.
#ifndef VEMO_SPACE_ENUM_H
#define VEMO_SPACE_ENUM_H

#include "vemo_lvm.h"
#include "vemo_raid_array.h"
#include "vemo_space.h"

namespace vemo::space {

// A copy of the record with next cleared. With `refresh` the RAID list is
// read again, the VG copied with its LV sizes read anew, and size, device
// type, redundancy, status, progress and container type worked out; without
// it the copy carries no VG and no RAID list. NULL when out of memory.
SPACE_INFO *space_info_clone(const SPACE_INFO *src, bool refresh);

// The arrays of the list read again (those that read), in the list's order,
// each keeping the UUID the list had; NULL when none reads. With `sizeOf`,
// the size of the device at that path is read with the array of that path
// into *size (*measured true), as space_device_size_get reads it.
RAID_LIST *space_raid_list_refresh(const RAID_LIST *list, const char *sizeOf = nullptr, uint64_t *size = nullptr,
                                   bool *measured = nullptr);

// A deep copy of an array list (count 1), in the same order; NULL on failure.
RAID_LIST *space_raid_list_dup(const RAID_LIST *list);

// A copy of a VG record (count 1) with its PV and LV lists; with
// `readSizes` each LV's size is read from its device. NULL on failure.
LVM_VG_INFO *space_vg_info_dup(const LVM_VG_INFO *vg, bool readSizes);

}  // namespace vemo::space

#endif
