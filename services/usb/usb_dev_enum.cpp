// usb_dev_enum: the device nodes of given classes that the hot-plug tables
// list.
#include "vemo_usb.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "services/vemo_ext_disks.h"

namespace {

// Lists the device nodes of the wanted classes from a hot-plug table into one caller buffer, with
// an array of pointers at the front and the names packed backwards from the end. usb_dev_enum
// walks the lines, Wanted filters each node by prefix and mask, and NodeOpens drops disk nodes
// that cannot be opened. A call with a null buffer and size 0 writes no names but still counts
// matches and bytes, which sizes a second call. A table that cannot be opened gives 0 matches, not
// an error.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool NodeOpens(const std::string &name)
{
    const std::string path = "/dev/" + name;
    int fd = vemo::EntryOpen(path.c_str(), O_RDONLY).release();
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Whether the table line's node is one of the classes of the mask.
bool Wanted(const std::string &node, int mask)
{
    const bool disk = StartsWith(node, "sd") || StartsWith(node, "usb");
    const bool sd = StartsWith(node, "sd");
    if (StartsWith(node, "ip") && !(mask & USB_DEV_CLASS_NET)) return false;
    // Only a disk that the mask asks for is opened; printer and net nodes are judged by name
    // alone. "sda" can count for DISK or ESATA, a "usb" name for DISK alone.
    if ((disk && (mask & USB_DEV_CLASS_DISK)) || (sd && (mask & USB_DEV_CLASS_ESATA))) {
        if (!NodeOpens(node)) return false;
    }
    return (StartsWith(node, "lp") && (mask & USB_DEV_CLASS_PRINTER)) ||
           (StartsWith(node, "ip") && (mask & USB_DEV_CLASS_NET)) || (disk && (mask & USB_DEV_CLASS_DISK)) ||
           (sd && (mask & USB_DEV_CLASS_ESATA));
}

}  // namespace

extern "C" int usb_dev_enum(int classMask, void *pBuf, int cbBuf, int *pcbNeeded)
try {
    constexpr int kAnyClass = USB_DEV_CLASS_DISK | USB_DEV_CLASS_PRINTER | USB_DEV_CLASS_NET | USB_DEV_CLASS_ESATA;
    if (!VEMO_ARG_OK(NULL != pcbNeeded, 0)) return -1;
    if (!VEMO_ARG_OK(0 != (classMask & kAnyClass), classMask)) return -1;
    if (!VEMO_ARG_OK(!(cbBuf > 0 && NULL == pBuf), cbBuf)) return -1;
    *pcbNeeded = 0;
    // One table is read per call: with the ESATA bit set, the USB table is left out even if other
    // bits are set too.
    const char *szTable = (classMask & USB_DEV_CLASS_ESATA) ? SATA_DEV_TABLE : USB_DEV_TABLE;
    // The tables live in /tmp: only root's own file is read.
    vemo::UniqueFile fp(vemo::FixedFileFopenRead(szTable));
    if (!fp) return 0;

    const bool fill = pBuf != nullptr || cbBuf != 0;
    char **rgsz = static_cast<char **>(pBuf);
    char *top = static_cast<char *>(pBuf) + (cbBuf > 0 ? cbBuf : 0);
    long long needed = 0;
    int count = 0;
    bool tooSmall = false;
    const bool readOk = vemo::ForEachLine(fp.get(), [&](std::string_view line) {
        std::string node(vemo::HotplugLineNode(line));
        if (node.size() <= 1 || !Wanted(node, classMask)) return true;
        // Each name costs its text, an ending zero and a pointer: "sda" takes 3 + 1 + 8 = 12 bytes
        // with 8-byte pointers. The total is compared with cbBuf before anything is written, so
        // the pointers growing up and the names growing down cannot overlap.
        needed += static_cast<long long>(node.size() + 1 + sizeof(char *));
        *pcbNeeded = static_cast<int>(needed);
        if (fill) {
            // The walk stops at the first name that does not fit, so *pcbNeeded then covers the
            // names up to that one, not the whole table.
            if (needed > cbBuf) {
                tooSmall = true;
                return false;
            }
            top -= node.size() + 1;
            memcpy(top, node.c_str(), node.size() + 1);
            rgsz[count] = top;
        }
        ++count;
        return true;
    });
    if (tooSmall) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        VEMO_LOG("not enough memory");
        return -1;
    }
    if (!readOk) {
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    return count;
}
VEMO_GUARD_END(-1)
