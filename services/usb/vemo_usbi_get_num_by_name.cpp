// VEMOUSBIGetNumByName: the USB bus and device numbers of a node.
#include "vemo_usb.h"

#include <stdlib.h>
#include <string.h>

#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vlibc_file.h"

namespace {

// The decimal number at `text`, which must begin with a digit.
bool Decimal(const char *text, int *out)
{
    if (*text < '0' || *text > '9') return false;
    *out = vemo::LeadingSignedInt(text);
    return true;
}

}  // namespace

extern "C" int VEMOUSBIGetNumByName(const char *szDevName, int *pBusNum, int *pDevNum)
{
    if (!szDevName || !pBusNum || !pDevNum) {
        VEMO_LOGF("parameter error");
        return -1;
    }
    char szValue[256] = "";
    // The table lives in /tmp: only root's own file is read.
    vemo::UniqueFd table = vemo::FixedFileOpenRead(USB_DEV_TABLE);
    if (!table.valid() ||
        VLIBCFileGetKeyValue(vemo::DescriptorPath(table.get()).c_str(), szDevName, szValue, 255, 0) <= 0) {
        VEMO_LOGF("fail to get the value for key [%s]", szDevName);
        return -1;
    }
    char *last = strrchr(szValue, '/');
    char *before = nullptr;
    if (last) {
        *last = '\0';
        before = strrchr(szValue, '/');
        *last = '/';
    }
    int bus = 0, dev = 0;
    if (!last || !before || !Decimal(last + 1, &dev) || !Decimal(before + 1, &bus)) {
        VEMO_LOGF("format error, szValue = [%s]", szValue);
        return -1;
    }
    *pBusNum = bus;
    *pDevNum = dev;
    return 0;
}
