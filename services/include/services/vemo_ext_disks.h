// Helpers shared by the code of external disks (USB, SD and eSATA): the
// tokens of the hot-plug tables, the sizes and naming of their volumes, and
// the share operations those volumes are looked up with.
#ifndef VEMO_PRIVATE_EXT_DISKS_H
#define VEMO_PRIVATE_EXT_DISKS_H

#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

#include "private/vemo_rewrite.h"  // ForEachLine

namespace vemo {

// The non-empty pieces of `text` between any of the characters of `delims`.
std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view delims);

// The node name of a /tmp/usbtab or /tmp/satatab line: its first token
// (blank, '=', tab and newline separate tokens); empty when it has none.
std::string_view HotplugLineNode(std::string_view line);

// The MiB sizes of the file system mounted at `mountPoint`, each rounded up
// to whole MiB; used = total less available. False when statfs fails.
bool ExtVolumeSizesMB(const std::string &mountPoint, unsigned long long *pTotalMB, unsigned long long *pUsedMB);

// The type column as external volumes report it: "fuseblk" reads "ntfs".
std::string ExtVolumeFsTypeName(const std::string &mountType);

// The words of one kind of external disk.
struct ExtDiskWords {
    const char *share;      // "usbshare" / "satashare"
    const char *volume;     // "/volumeUSB" / "/volumeSATA"
    const char *backup;     // "usbbackup" / "satabackup"
    const char *guidTable;  // /tmp/usbguidtab / /tmp/esataguidtab
};
const ExtDiskWords &ExtWordsUsb();
const ExtDiskWords &ExtWordsSata();

// How a caller names the share of a mounted volume when the share map has
// no entry and the mount point names the share itself.
struct ExtShareNaming {
    // Appended when nothing follows the share word, or the backup word, in
    // the mount point (empty: nothing appended).
    std::string shareSuffix;
    std::string backupSuffix;
    // Card reader: the share is "sdshare1", or "sdshare1-<partNum>" for a
    // partition (partNum > 0).
    bool cardReader = false;
    int partNum = -1;
};

// The share name and path of the volume of disk `devName` mounted at
// `mountPoint`: the share map entry of the disk's GUID first, then the
// share word in the mount point, then the backup word, else the fallback
// names (usbshare<N> or, for a backup disk, usbbackup). `*pIsBackup` is
// set to 1 when the fallback found a backup disk. Names and paths are cut
// to `cb` - 1 bytes.
void ExtVolumeShareNames(const ExtDiskWords &words, const std::string &devName, const std::string &mountPoint,
                         const ExtShareNaming &naming, char *szShareName, char *szSharePath, size_t cb, int *pIsBackup);

// The decimal number right after `prefix` at the start of `mountPoint`
// ("/volumeUSB12/..." gives "12"); empty when no digit follows.
std::string VolumeNumberText(std::string_view mountPoint, std::string_view prefix);

// Copies `text` into a buffer of `cb` bytes, cut to fit.
void CopyText(char *szBuf, size_t cb, std::string_view text);

}  // namespace vemo

#endif
