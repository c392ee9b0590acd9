// Helpers shared by the file-system information functions.
#ifndef VEMO_PRIVATE_FSUTIL_H
#define VEMO_PRIVATE_FSUTIL_H

#include <string>

namespace vemo {

// The FS_TYPE code of a statfs magic number, or -1 for a type not known.
int FsTypeFromMagic(unsigned long long magic);

// The suffix of a device's progress files: the path after "/dev/" with
// every '/' turned into '.' (/dev/vg1/volume_1 gives vg1.volume_1).
std::string FsProgressSuffix(const char *szDevPath);

}  // namespace vemo

#endif
