// Fixtures of simulated disks for the disk, S.M.A.R.T. and partition tests:
// the port configuration, image files standing for disks, sysfs entries,
// S.M.A.R.T. pages beside an image and the box's sfdisk.
#ifndef VEMO_TESTS_DISK_FIXTURES_H
#define VEMO_TESTS_DISK_FIXTURES_H

#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit.h"

namespace disk_fixtures {

// sda-sdh internal, sdq and sdr USB.
inline void WritePortConfig(const std::string &extra = "")
{
    vemo::test::WriteFile("/etc.defaults/vemoinfo.conf",
                          "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\n"
                          "usbportcfg=\"0x30000\"\n" +
                              extra);
}

// A sparse image of `bytes` bytes at `path` (a disk of the simulated box).
inline void MakeImage(const std::string &path, unsigned long long bytes)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0) << path;
    close(fd);
}

inline void WriteAt(const std::string &path, unsigned long long offset, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// /sys/block/<name>/device/{model,state}.
inline void WriteSysBlock(const std::string &name, const std::string &model, const std::string &state = "running\n")
{
    vemo::test::WriteFile("/sys/block/" + name + "/device/model", model);
    vemo::test::WriteFile("/sys/block/" + name + "/device/state", state);
}

using Page = std::vector<uint8_t>;

inline void Checksum(Page &p)
{
    uint8_t sum = 0;
    for (int i = 0; i < 511; i++) sum = static_cast<uint8_t>(sum + p[i]);
    p[511] = static_cast<uint8_t>(-sum);
}

struct Attr {
    int slot;
    uint8_t id;
    std::vector<uint8_t> raw;  // least significant byte first
    uint8_t current = 100, worst = 100;
};

// A SMART READ DATA page with the given attribute entries.
inline Page ValuesPage(const std::vector<Attr> &attrs)
{
    Page p(512, 0);
    p[0] = 0x10;
    for (const Attr &a : attrs) {
        uint8_t *e = p.data() + 2 + 12 * a.slot;
        e[0] = a.id;
        e[1] = 0x23;
        e[3] = a.current;
        e[4] = a.worst;
        for (size_t i = 0; i < a.raw.size() && i < 6; i++) e[5 + i] = a.raw[i];
    }
    Checksum(p);
    return p;
}

inline Page ThresholdsPage(const std::vector<std::pair<uint8_t, uint8_t>> &thresholds)
{
    Page p(512, 0);
    p[0] = 0x10;
    int slot = 0;
    for (auto [id, value] : thresholds) {
        p[2 + 12 * slot] = id;
        p[3 + 12 * slot] = value;
        slot++;
    }
    Checksum(p);
    return p;
}

// An IDENTIFY DEVICE page: the texts are padded with blanks to their field
// and stored with the two bytes of each word swapped, as disks send them.
inline void PutIdString(Page &p, size_t offset, size_t len, const std::string &text)
{
    std::string field = text;
    field.resize(len, ' ');
    for (size_t i = 0; i < len; i += 2) {
        p[offset + i] = static_cast<uint8_t>(field[i + 1]);
        p[offset + i + 1] = static_cast<uint8_t>(field[i]);
    }
}

inline Page IdentityPage(const std::string &serial, const std::string &firmware, bool signed_page = true,
                         bool packet = false)
{
    Page p(512, 0);
    if (packet) p[1] = 0x80;  // word 0 bit 15: a packet device
    PutIdString(p, 20, 20, serial);
    PutIdString(p, 46, 8, firmware);
    PutIdString(p, 54, 40, "SIMULATED DISK");
    if (signed_page) {
        p[510] = 0xA5;
        Checksum(p);
    }
    return p;
}

inline std::string AsString(const Page &p) { return std::string(p.begin(), p.end()); }

// The pages answered for the image: <image>.smart/<name>.
inline void WriteSmartPage(const std::string &image, const std::string &name, const Page &p)
{
    vemo::test::WriteFile(image + ".smart/" + name, AsString(p));
}

inline void WriteSmartText(const std::string &image, const std::string &name, const std::string &text)
{
    vemo::test::WriteFile(image + ".smart/" + name, text);
}

// Options of a fake tool: what it prints, its exit status, a shell snippet.
inline vemo::test::FakeToolOptions FakeOpts(const std::string &output = "", int status = 0,
                                            const std::string &shell = "")
{
    vemo::test::FakeToolOptions o;
    o.output = output;
    o.status = status;
    o.shell = shell;
    return o;
}

// Debian's own sfdisk, kept for checking what the box's sfdisk wrote.
inline const char *kRealSfdisk = "/tmp/sfdisk.real";

// Installs the box's sfdisk (its stand-in tool) at /sbin/sfdisk; Debian's own is
// copied to /tmp/sfdisk.real first (on Debian /sbin is a link to /usr/sbin).
inline void InstallBoxSfdisk()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(kRealSfdisk)) fs::copy_file(fs::canonical("/sbin/sfdisk", ec), kRealSfdisk, ec);
    ASSERT_TRUE(fs::exists(kRealSfdisk)) << "no sfdisk on this machine";
    fs::remove("/sbin/sfdisk", ec);
    fs::copy_file(vemo::test::BinaryDir() + "/tools/standin-sfdisk", "/sbin/sfdisk", ec);
    ASSERT_FALSE(ec) << ec.message();
    chmod("/sbin/sfdisk", 0755);
}

// Runs a command and returns its standard output (for checking only).
inline std::string Capture(const std::string &cmd) { return vemo::test::ShellOutput(cmd); }

}  // namespace disk_fixtures

#endif
