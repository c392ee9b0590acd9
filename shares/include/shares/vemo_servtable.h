// The built-in service table and the helpers its operations share.
#ifndef VEMO_SERVTABLE_H
#define VEMO_SERVTABLE_H

#include <stddef.h>

#include <string>

#include "vemo_service_link.h"

namespace vemo::servtable {

// The table row of id 1..11 (process data; the "support_usb_volume"
// change is applied to it), or nullptr.
VEMO_SERVICE_SETTING *Row(int id);
// The one-time change of the table on boxes with USB volumes for data.
void ApplyUsbVolumeChange();
// Whether a support key of the row's service says yes (ids without keys:
// false).
bool SupportTest(int id);
// The id of an exact share name of the table ("printer" 8 ...), 0 when
// none.
int IdOfShareName(const char *szName);
// The data folder of a row relative to a volume ("@name", "@database/name",
// or the share's name as the share database holds it).
std::string DirName(const VEMO_SERVICE_SETTING &row);
// Whether the file-system code is excluded by the mask (codes outside
// 0..6 count as excluded when the mask is not 0).
bool FsExcluded(int mask, int fsType);
// The volume kinds of a row (0 counts as 1).
int VolTypes(const VEMO_SERVICE_SETTING &row);
// Copies text into a buffer of cb bytes (cut to fit); false when cut.
bool Copy(char *szBuf, size_t cb, const std::string &text);
// The parent directory of a path ("" when it has no '/' past the first).
std::string Parent(const std::string &path);

}  // namespace vemo::servtable

#endif
