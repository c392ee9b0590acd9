/*
 * Reads a disk's firmware revision and serial number as trimmed or length-limited C strings.
 * SmartFirmAndSerialRead checks the buffers, opens the device, enables SMART and then takes one of
 * two paths: SCSI inquiry pages, or an ATA identify sector decoded by IdentityString. Both paths
 * deliver through CopyOut, which cuts to the caller's buffer.
 */
#include <ctype.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_smart_commands.h"
#include "vemo_smart.h"

namespace {

// An ATA identity string of n bytes: the bytes of each 16-bit word
// swapped, cut at n characters, white space around it removed.
std::string IdentityString(const uint8_t *field, size_t n)
{
    if (n > 64) n = 64;
    std::string s(n, '\0');
    // The bytes 'B' 'A' '1' 'C' come out as "ABC1". The bound i + 1 < n keeps the pair inside the
    // field, and an odd last byte is copied as it is below.
    for (size_t i = 0; i + 1 < n; i += 2) {
        s[i] = static_cast<char>(field[i + 1]);
        s[i + 1] = static_cast<char>(field[i]);
    }
    if (n % 2) s[n - 1] = static_cast<char>(field[n - 1]);
    // Cuts at the first NUL before trimming, so that blanks in front of the NUL count as trailing
    // ones.
    s = s.substr(0, strnlen(s.c_str(), n));
    size_t b = 0, e = s.size();
    while (b < e && isspace(static_cast<unsigned char>(s[b]))) b++;
    while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) e--;
    return s.substr(b, e - b);
}

// Needs cb of at least 1, since cb - 1 would wrap at 0; the minimum sizes checked in
// SmartFirmAndSerialRead ensure that. Longer text is cut and always terminated.
void CopyOut(const std::string &s, char *out, size_t cb)
{
    size_t n = s.size() < cb - 1 ? s.size() : cb - 1;
    memcpy(out, s.data(), n);
    out[n] = '\0';
}

int ScsiFirmAndSerialRead(int fd, char *szFirm, size_t cbFirm, char *szSerial, size_t cbSerial)
{
    uint8_t buf[SMART_PAGE_SIZE] = {};
    if (smartctl_scsi_command_interface(fd, SCSI_UNIT_SERIAL_NUM, buf) != 0) return -1;
    // Byte 3 of the serial number page is the length of the text that starts at byte 4; it is
    // capped so that the read stays inside buf.
    size_t len = buf[3];
    if (len > SMART_PAGE_SIZE - 4) len = SMART_PAGE_SIZE - 4;
    CopyOut(std::string(reinterpret_cast<char *>(buf + 4), strnlen(reinterpret_cast<char *>(buf + 4), len)), szSerial,
            cbSerial);
    // Cleared so that a short inquiry reply cannot leave bytes of the serial number page behind.
    memset(buf, 0, sizeof buf);
    if (smartctl_scsi_command_interface(fd, SCSI_STD_INQUIRY, buf) != 0) return -1;
    // The product revision is the four bytes 32 to 35 of the standard inquiry data; it has no
    // terminator, hence the limit of 4.
    CopyOut(std::string(reinterpret_cast<char *>(buf + 32), strnlen(reinterpret_cast<char *>(buf + 32), 4)), szFirm,
            cbFirm);
    return 0;
}

int AtaSmartFirmAndSerialRead(SMART_COMMAND_INTERFACE iface, int fd, char *szFirm, size_t cbFirm, char *szSerial,
                              size_t cbSerial)
{
    uint8_t id[SMART_PAGE_SIZE] = {};
    // The packet identify is tried only when the plain one fails.
    if (iface(fd, SMART_CMD_IDENTIFY, id) != 0 && iface(fd, SMART_CMD_PIDENTIFY, id) != 0) return -1;
    // The checksum counts only if byte 510 holds the marker 0xA5; without it the sector is
    // accepted unchecked.
    if (id[510] == 0xA5 && vemo::smart::PageSum(id) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "Read identify failed\n");
        return -1;
    }
    CopyOut(IdentityString(id + SMART_IDENTITY_SERIAL_OFFSET, SMART_IDENTITY_SERIAL_LEN), szSerial, cbSerial);
    CopyOut(IdentityString(id + SMART_IDENTITY_FIRMWARE_OFFSET, SMART_IDENTITY_FIRMWARE_LEN), szFirm, cbFirm);
    return 0;
}

}  // namespace

extern "C" int SmartFirmAndSerialRead(const char *szDevPath, char *szFirm, size_t cbFirm, char *szSerial,
                                      size_t cbSerial)
{
    // Each buffer must hold its full ATA field and a terminator, so identity strings are not
    // shortened on the way out.
    if (!szDevPath || !szFirm || !szSerial || cbFirm < SMART_IDENTITY_FIRMWARE_LEN + 1 ||
        cbSerial < SMART_IDENTITY_SERIAL_LEN + 1) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) bad parameter", __func__, __LINE__);
        return -1;
    }
    vemo::UniqueFd fd(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) open device %s fail", __func__, __LINE__, szDevPath);
        return -1;
    }
    if (smartctl_enable(szDevPath, fd.get()) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) enable smart %s fail", __func__, __LINE__, szDevPath);
        return -1;
    }
    SMART_COMMAND_INTERFACE iface = smartctl_command_interface_get(szDevPath);
    int rc = iface == smartctl_scsi_command_interface
                 ? ScsiFirmAndSerialRead(fd.get(), szFirm, cbFirm, szSerial, cbSerial)
                 : AtaSmartFirmAndSerialRead(iface, fd.get(), szFirm, cbFirm, szSerial, cbSerial);
    if (rc != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) AtaSmartFirmAndSerialRead fail", __func__, __LINE__);
        return -1;
    }
    return 0;
}
