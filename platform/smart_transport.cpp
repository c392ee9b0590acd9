/*
 * Sends ATA commands to a disk through four ioctl-style entry points, or answers them from files
 * when the descriptor is a regular file. Each entry point first classifies the descriptor: devices
 * go straight to the kernel, regular files without a page directory get ENOTTY, and the rest are
 * emulated. For emulation, the three command calls unpack their own request layout into one
 * register set, run the shared emulator, and pack the result back; the identity call reads its
 * page directly.
 */
#include "private/vemo_file.h"
#include "private/vemo_io.h"
#include "platform/smart_transport.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vemo::platform {
namespace {

constexpr size_t kPage = 512;

enum class Node { kDevice, kFixture, kNoFixture };

// What stands behind the descriptor: a device (use the kernel), or a regular
// file with or without its page directory.
Node Classify(int fd, std::string *dir)
{
    struct stat st;
    // A failed fstat also counts as a device, so the kernel's ioctl reports the error for a bad
    // descriptor.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Node::kDevice;
    char link[64], target[4096];
    // The descriptor's /proc link gives back the file's path, from which the directory name is
    // built: a descriptor on /tmp/disk.img leads to /tmp/disk.img.smart.
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return Node::kNoFixture;
    target[n] = '\0';
    *dir = std::string(target) + ".smart";
    struct stat ds;
    if (stat(dir->c_str(), &ds) != 0 || !S_ISDIR(ds.st_mode)) return Node::kNoFixture;
    return Node::kFixture;
}

int Fail(int err)
{
    errno = err;
    return -1;
}

// A page must supply a full 512 bytes; a missing or shorter file gives EIO, though a short read
// may already have changed part of out.
int ReadPage(const std::string &dir, const char *name, uint8_t *out)
{
    std::string path = dir + "/" + name;
    UniqueFd fd = OpenRegularNoFollow(path.c_str(), O_RDONLY);
    if (!fd.valid()) return Fail(EIO);
    ssize_t done = ReadFull(fd.get(), out, kPage);
    return done == static_cast<ssize_t>(kPage) ? 0 : Fail(EIO);
}

bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The file holds a decimal number, so "128" gives 0x80. A missing or unreadable number gives 0xFF,
// and larger numbers keep only their low 8 bits.
uint8_t PowerMode(const std::string &dir)
{
    std::string path = dir + "/power_mode";
    FILE *fp = fopen(path.c_str(), "re");
    if (!fp) return 0xFF;
    unsigned v = 0xFF;
    if (fscanf(fp, "%u", &v) != 1) v = 0xFF;
    fclose(fp);
    return static_cast<uint8_t>(v);
}

// The callers fill this by position, so the field order must stay in step with their initialisers.
struct AtaRegs {
    uint8_t command, feature, sector, count;
};

// Answers one ATA command from the page directory: a data command's page
// (512 bytes) into `data` with *hasData set, the returned sector count into
// *countOut. 0, or -1 with errno.
int Emulate(const std::string &dir, const AtaRegs &r, uint8_t *data, bool *hasData, uint8_t *countOut)
{
    *countOut = r.count;
    *hasData = false;
    // Sets *hasData only after the whole page was read, so callers never copy out a partial one.
    auto page = [&](const char *name) {
        if (r.count == 0) return Fail(EIO);  // no room was asked for
        if (ReadPage(dir, name, data) != 0) return -1;
        *hasData = true;
        return 0;
    };
    switch (r.command) {
    case 0xB0: {  // SMART
        // The existence of this file is the SMART off switch, and it persists between calls: while
        // it is there, the reads below fail with EIO until ENABLE OPERATIONS removes it.
        const std::string disabled = dir + "/disabled";
        switch (r.feature) {
        case 0xD8:  // ENABLE OPERATIONS
            if (Exists(disabled) && unlink(disabled.c_str()) != 0) return Fail(EIO);
            return 0;
        case 0xD0:
        case 0xD1:
        case 0xD5:
            if (Exists(disabled)) return Fail(EIO);
            if (r.feature == 0xD0) return page("values");
            if (r.feature == 0xD1) return page("thresholds");
            // For this read the sector register selects the log, and only log 6 has a page.
            if (r.sector != 6) return Fail(EIO);
            return page("selftest_log");
        default:
            return Fail(EIO);
        }
    }
    case 0xE5:  // CHECK POWER MODE
        *countOut = PowerMode(dir);
        return 0;
    case 0xE3:  // IDLE (the count is the standby timer)
    case 0xE0:  // STANDBY IMMEDIATE
        return 0;
    case 0xEC:
        return page("identity");
    case 0xA1:
        return page("packet_identity");
    default:
        return Fail(EIO);
    }
}

}  // namespace

int HdioDriveCmd(int fd, unsigned char *args)
{
    std::string dir;
    switch (Classify(fd, &dir)) {
    case Node::kDevice:
        return ioctl(fd, HDIO_DRIVE_CMD, args);
    case Node::kNoFixture:
        return Fail(ENOTTY);
    case Node::kFixture:
        break;
    }
    // A null buffer succeeds without running a command, so it only tells that the page directory
    // exists.
    if (!args) return 0;
    // The buffer holds command, sector, feature, count, so the middle two are swapped here. For
    // example, {0xB0, 6, 0xD5, 1} reads the self-test log into args + 4, which needs 516 bytes in
    // all.
    AtaRegs r{args[0], args[2], args[1], args[3]};
    uint8_t count = 0;
    bool hasData = false;
    if (Emulate(dir, r, args + 4, &hasData, &count) != 0) return -1;
    args[0] = 0x50;  // status: ready, seek complete
    args[1] = 0;     // error
    args[2] = count;
    return 0;
}

int HdioGetIdentity(int fd, void *identity)
{
    std::string dir;
    switch (Classify(fd, &dir)) {
    case Node::kDevice:
        return ioctl(fd, HDIO_GET_IDENTITY, identity);
    case Node::kNoFixture:
        return Fail(ENOTTY);
    case Node::kFixture:
        break;
    }
    if (!identity) return Fail(EFAULT);
    return ReadPage(dir, "identity", static_cast<uint8_t *>(identity));
}

int ScsiIoctlSendCommand(int fd, void *request)
{
    std::string dir;
    switch (Classify(fd, &dir)) {
    case Node::kDevice:
        return ioctl(fd, SCSI_IOCTL_SEND_COMMAND, request);
    case Node::kNoFixture:
        return Fail(ENOTTY);
    case Node::kFixture:
        break;
    }
    if (!request) return 0;
    // {u32 in length, u32 out length, data}: the vendor command 0x0C carries
    // the ATA registers at data bytes 6 to 9 and returns them (and the data)
    // from byte 6 on.
    uint32_t outLen;
    // Copied rather than dereferenced, because a void pointer promises no alignment for a
    // uint32_t.
    memcpy(&outLen, static_cast<uint8_t *>(request) + 4, sizeof outLen);
    uint8_t *data = static_cast<uint8_t *>(request) + 8;
    if (data[0] != 0x0C || data[4] != 6) return Fail(EINVAL);
    AtaRegs r{data[6], data[8], data[7], data[9]};
    // The output length counts from data byte 0 but the reply starts at byte 6, so a page needs a
    // length of at least 518. The test keeps lengths under 6 from wrapping to a huge room.
    size_t room = outLen > 6 ? outLen - 6 : 0;
    // The page lands in a local buffer first, so a request with too little room is refused before
    // its data is changed.
    uint8_t page[kPage];
    uint8_t count = 0;
    bool hasData = false;
    if (Emulate(dir, r, page, &hasData, &count) != 0) return -1;
    // A page overwrites the register bytes, so status and count are returned only by commands
    // without data.
    if (hasData) {
        if (room < kPage) return Fail(EINVAL);
        memcpy(data + 6, page, kPage);
    } else {
        data[6] = 0x50;
        data[8] = 0;
        data[9] = count;
    }
    return 0;
}

int SgIo(int fd, sg_io_hdr_t *hdr)
{
    std::string dir;
    switch (Classify(fd, &dir)) {
    case Node::kDevice:
        return ioctl(fd, SG_IO, hdr);
    case Node::kNoFixture:
        return Fail(ENOTTY);
    case Node::kFixture:
        break;
    }
    if (!hdr || hdr->interface_id != 'S' || !hdr->cmdp || hdr->cmd_len != 16) return Fail(EINVAL);
    const uint8_t *cdb = hdr->cmdp;
    if (cdb[0] != 0x85) return Fail(EINVAL);  // ATA PASS-THROUGH (16)
    AtaRegs r{cdb[14], cdb[4], cdb[8], cdb[6]};
    // SMART commands carry the fixed signature 0x4F and 0xC2 in the LBA mid and high registers; a
    // drive rejects them without it.
    if (r.command == 0xB0 && (cdb[10] != 0x4F || cdb[12] != 0xC2)) return Fail(EIO);
    uint8_t page[kPage];
    uint8_t count = 0;
    bool hasData = false;
    if (Emulate(dir, r, page, &hasData, &count) != 0) return -1;
    // Checked after the emulator has run, since only then is it known whether the command returns
    // data. Commands without data need no transfer buffer.
    if (hasData && (hdr->dxfer_direction != SG_DXFER_FROM_DEV || hdr->dxfer_len < kPage || !hdr->dxferp))
        return Fail(EINVAL);
    hdr->status = 0;
    hdr->masked_status = 0;
    hdr->host_status = 0;
    hdr->driver_status = 0;
    hdr->sb_len_wr = 0;
    hdr->resid = 0;
    if (hasData) memcpy(hdr->dxferp, page, kPage);
    // Bit 0x20 is the caller's request for the registers. They take 22 bytes, an 8-byte header
    // plus a 14-byte descriptor; with a smaller sense buffer the command still succeeds but
    // returns no registers.
    if ((cdb[2] & 0x20) && hdr->sbp && hdr->mx_sb_len >= 22) {
        // CK_COND: the registers come back in an ATA Status Return descriptor.
        uint8_t *sb = hdr->sbp;
        memset(sb, 0, 22);
        sb[0] = 0x72;  // descriptor format, current
        sb[7] = 14;    // additional length
        sb[8] = 0x09;  // ATA Status Return
        sb[9] = 0x0C;
        sb[13] = count;  // sector count
        sb[21] = 0x50;   // status
        hdr->sb_len_wr = 22;
        // This is how the registers are delivered, not a failure: the function still returns 0,
        // and the caller finds count and status in the sense data. The masked status is the status
        // shifted right by one, 0x02 to 0x01.
        hdr->status = 0x02;  // CHECK CONDITION
        hdr->masked_status = 0x01;
        hdr->driver_status = 0x08;  // DRIVER_SENSE
    }
    return 0;
}

}  // namespace vemo::platform
