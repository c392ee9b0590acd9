// Fixtures of expansion units: SCSI hosts of port-multiplier chips in the
// sandbox's /sys (vemo_pm_info and the chip's emulation in vemo_pm_gpio) and
// the BIOS device's emulation that tells whether the box supports units.
#ifndef VEMO_TESTS_EBOX_FIXTURES_H
#define VEMO_TESTS_EBOX_FIXTURES_H

#include <stdio.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testkit.h"

namespace ebox_fixtures {

// One chip of a unit, as its SCSI host shows it.
struct Chip {
    unsigned host = 0;
    std::string deviceid = "0x3726";
    std::string emid = "0";
    std::string unique = "ZK4A";
    std::vector<std::string> disks;
    std::string sataHost = "1";
    std::string portNo = "1";
    std::string errorHandle = "no";
    std::string vendorid = "0x1095";
    bool deepSleep = false;
};

inline std::string HostDir(unsigned host) { return "/sys/class/scsi_host/host" + std::to_string(host) + "/"; }
inline std::string GpioPath(unsigned host) { return HostDir(host) + "vemo_pm_gpio"; }
inline std::string InfoPath(unsigned host) { return HostDir(host) + "vemo_pm_info"; }

// Writes the chip's host directory; its emulated gpio file starts empty.
inline void WriteChip(const Chip &c)
{
    std::string list;
    for (const std::string &d : c.disks) list += (list.empty() ? "" : ",") + d;
    std::string info = "vendorid=\"" + c.vendorid + "\"\ndeviceid=\"" + c.deviceid + "\"\nEMID=\"" + c.emid +
                       "\"\nUnique=\"" + c.unique + "\"\nvemo_device_list=\"" + list + "\"\nerror_handle=\"" +
                       c.errorHandle + "\"\nsata_host=\"" + c.sataHost + "\"\nport_no=\"" + c.portNo +
                       "\"\ndeepsleep_support=\"" + (c.deepSleep ? "yes" : "no") + "\"\n";
    vemo::test::WriteFile(InfoPath(c.host), info);
    vemo::test::WriteFile(GpioPath(c.host), "");
}

// Changes one line of a chip's vemo_pm_info.
inline void SetInfo(unsigned host, const std::string &key, const std::string &value)
{
    std::istringstream in(vemo::test::ReadFile(InfoPath(host)).value_or(""));
    std::string out, line;
    bool done = false;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            line = key + "=\"" + value + "\"";
            done = true;
        }
        out += line + "\n";
    }
    if (!done) out += key + "=\"" + value + "\"\n";
    vemo::test::WriteFile(InfoPath(host), out);
}

// The chip's answers: the value read back after each command word.
inline void SetAnswers(unsigned host, const std::vector<std::pair<unsigned, unsigned>> &answers)
{
    std::string text;
    char line[64];
    for (const auto &[word, value] : answers) {
        snprintf(line, sizeof line, "0x%x 0x%x\n", word, value);
        text += line;
    }
    vemo::test::WriteFile(GpioPath(host) + ".answers", text);
}

// The command words written to the chip, one "0x%x" text each.
inline std::vector<std::string> Words(unsigned host)
{
    std::vector<std::string> words;
    std::istringstream in(vemo::test::ReadFile(GpioPath(host)).value_or(""));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) words.push_back(line);
    return words;
}
inline void ClearWords(unsigned host) { vemo::test::WriteFile(GpioPath(host), ""); }

// The BIOS device's emulation; "support 1" makes a box with unit support.
inline void WriteBios(const std::string &content) { vemo::test::WriteFile("/dev/vemobios", content, 0600); }
inline void SupportUnits() { WriteBios("support 1\n"); }

// The chip kind and bays per chip of a model.
inline std::string DeviceIdOf(const std::string &model)
{
    if (model == "ZK4B" || model == "ZK12B" || model == "ZK12BP") return "0x9705";
    if (model == "ZT5B" || model == "ZT2B") return "0x3826";
    return "0x3726";
}
inline int BaysOf(const std::string &model)
{
    if (model.rfind("ZK12", 0) == 0 || model == "ZT12A") return 3;
    if (model.rfind("ZT5", 0) == 0) return 5;
    if (model == "ZT2B") return 2;
    return 4;
}

// A unit of model `model`: `chips` chips on hosts firstHost, firstHost+1,
// ... with EMID 0, 1, ...; every chip serves its model's bays, disks
// /dev/sd<port>a, /dev/sd<port>b, ... in chip order; all on SATA host
// `sataHost`. Written to /sys; the chips are returned.
inline std::vector<Chip> WriteUnit(const std::string &model, unsigned firstHost, int chips, char port,
                                   const std::string &sataHost = "1")
{
    std::vector<Chip> out;
    char disk = 'a';
    for (int i = 0; i < chips; ++i) {
        Chip c;
        c.host = firstHost + static_cast<unsigned>(i);
        c.deviceid = DeviceIdOf(model);
        c.emid = std::to_string(i);
        c.unique = model;
        c.sataHost = sataHost;
        c.portNo = sataHost;
        for (int b = 0; b < BaysOf(model); ++b) c.disks.push_back(std::string("/dev/sd") + port + disk++);
        WriteChip(c);
        out.push_back(c);
    }
    return out;
}

}  // namespace ebox_fixtures

#endif
