// The keys of the USB and SD copy destinations.
#ifndef VEMO_USBCOPY_KEYS_H
#define VEMO_USBCOPY_KEYS_H

namespace vemo {

constexpr const char *kUsbDiskApplying = "/tmp/usbdiskapplying";

struct UsbCopyKeys {
    const char *folder;  // destination key of /etc/vemoinfo.conf
    const char *dev;     // device key of /tmp/usbdiskapplying
    const char *path;    // its mount-path key
};

// The keys of kind 1 (USB copy) and 2 (SD copy); NULL for another kind.
inline const UsbCopyKeys *UsbCopyKeysOf(int kind)
{
    static const UsbCopyKeys kKeys[2] = {{"usbcopyfolder", "usbcopydev", "usbcopypath"},
                                         {"sdcopyfolder", "sdcopydev", "sdcopypath"}};
    return (1 == kind || 2 == kind) ? &kKeys[kind - 1] : nullptr;
}

}  // namespace vemo

#endif
