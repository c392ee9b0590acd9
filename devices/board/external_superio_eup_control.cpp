// external_superio_eup_control: sets or clears the EuP bits of the Super I/O
// chip (register 0xFA of logical device 4).
#include "platform/bios_device.h"
#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "vemo_autopower.h"

namespace {

// Changes two bits of one chip register by reading it, altering the value and writing it back over
// a single descriptor of the BIOS device. A nonzero argument sets the bits and 0 clears them; the
// register's other bits go back as they were read.
constexpr uint8_t kEupDevice = 4;
constexpr uint8_t kEupRegister = 0xFA;
constexpr uint8_t kEupBits = 0x12;

}  // namespace

extern "C" int external_superio_eup_control(int on)
try {
    namespace pf = vemo::platform;
    vemo::UniqueFd fd(vemobios_open());
    if (!fd.valid()) {
        VEMO_LOG("open vemobios faild.");
        return -1;
    }
    pf::BiosSuperIo sio{kEupDevice, kEupRegister, 0};
    if (pf::BiosDeviceRequest(fd.get(), pf::kBiosSuperIoRead, &sio) < 0) {
        VEMO_LOG("superio read faild.");
        return -1;
    }
    // The mask 0x12 covers bits 1 and 4: 0x81 becomes 0x93 when they are set, and 0x93 returns to
    // 0x81 when they are cleared.
    sio.value = on ? static_cast<uint8_t>(sio.value | kEupBits) : static_cast<uint8_t>(sio.value & ~kEupBits);
    if (pf::BiosDeviceRequest(fd.get(), pf::kBiosSuperIoWrite, &sio) < 0) {
        VEMO_LOG("superio write faild.");
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
