// Shared by the readers and writers of the space super block.
#ifndef VEMO_SPACE_BLOCK_IO_H
#define VEMO_SPACE_BLOCK_IO_H

#include <stddef.h>

#include "vemo_space_block.h"

namespace vemo::spaces {

// Back to defaults: magic empty, version 5, SSD cache mode 3, every other
// field zero and the UUID list empty (made when the block has none).
// False when no list can be made.
bool BlockReset(VEMO_BLOCK *block);

// The raw disk of a disk or partition path into `disk` (`size` bytes),
// refused (false) when the path does not fit or its port is none or the
// boot device.
bool BlockDiskPath(const char *path, char *disk, size_t size);

}  // namespace vemo::spaces

#endif
