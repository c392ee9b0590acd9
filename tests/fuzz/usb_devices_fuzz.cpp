// The kernel's USB device list and the box's USB ID list: the input is a
// node name line, a bus and a device number byte, then the device list and
// the ID list separated by a NUL byte, read the way a USB device is
// described.
#include <sys/stat.h>

#include <string>

#include "fuzz_kit.h"
#include "sandbox.h"
#include "vemo_usb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool mounted = [] {
        std::string why;
        return vemo::sandbox::MountTmpfs("/proc/bus", 0, "tmpfs", &why);
    }();
    if (!mounted) return 0;
    vemo::fuzz::Input in(data, size);
    const std::string node = in.Line();
    const int bus = in.Byte(), dev = in.Byte();
    std::string_view rest = in.Rest();
    size_t nul = rest.find('\0');
    vemo::fuzz::WriteInput(USB_KERNEL_DEVICES, rest.substr(0, nul));
    vemo::fuzz::WriteInput(USB_ID_MAP, nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1));
    USB_DEV_INFO info;
    usb_dev_get_info(node.c_str(), &info, bus, dev);
    return 0;
}
