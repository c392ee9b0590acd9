// The flash emulation's description and the FIS directory: the input up to
// a line "--" is mtd-flash.conf, the rest the bytes of partition mtd0 (a FIS
// directory). The directory is read and one record rewritten.
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "platform/mtd_device.h"
#include "updater/boot/mtd/vemo_mtd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    size_t cut = text.find("\n--\n");
    std::string_view conf = text.substr(0, cut);
    std::string_view part = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 4);
    const std::string dir = "/tmp/fuzzmtd";
    vemo::fuzz::WriteInput(vemo::platform::MtdEmuDescriptionPath(dir), conf);
    unlink(vemo::platform::MtdEmuImagePath(dir).c_str());
    vemo::fuzz::WriteInput(dir + "/mtd0", part);

    vemo::platform::MtdEmuFlash flash;
    vemo::platform::MtdEmuLoad(dir, &flash);
    const std::string dev = dir + "/mtd0";
    VEMOMTDInfo info;
    VEMOMTDGetDeviceInfo(dev.c_str(), &info, sizeof info);
    size_t total = 0;
    if (VEMOMTDGetPartitionInfo(dev.c_str(), nullptr, 0, &total) >= 0 && total <= (1u << 20)) {
        std::vector<unsigned char> buf(total);
        VEMOMTDGetPartitionInfo(dev.c_str(), buf.data(), buf.size(), &total);
    }
    VEMOMTDFISEntry entry = {};
    strcpy(entry.name, "zImage");
    entry.size = 0x10000;
    VEMOMTDModifyFISEntry(dev.c_str(), &entry);
    return 0;
}
