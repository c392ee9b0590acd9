// usb_dev_get_info: one USB device from the kernel's USB device list.
#include "vemo_usb.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "services/vemo_ext_disks.h"
#include "private/vemo_number.h"
#include "private/vemo_rewrite.h"

namespace {

// What has been read of the device being walked.
struct Device {
    // Every field starts at 0 or empty, so assigning a new Device() forgets all that was read of
    // the device before.
    int bus = 0, level = 0, port = 0, dev = 0, speed = 0;
    int vendor = 0, product = 0, numIfs = 0, ifClass = 0, ifSubClass = 0;
    std::string driver, manufacturer, productName, serial;
};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The token after `key` in the list, or empty.
std::string_view After(const std::vector<std::string_view> &tokens, std::string_view key)
{
    // The bound i + 1 keeps a key in last place from reading past the end; such a key, like a
    // missing one, gives the empty result.
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i] == key) return tokens[i + 1];
    return {};
}

int Dec(std::string_view s) { return vemo::LeadingSignedInt(s); }
// strtol needs an ending zero, which a string_view need not have, hence the copy. It stops at the
// first character that is no hex digit and turns empty text into 0, so a missing key reads as 0.
int Hex(std::string_view s) { return static_cast<int>(strtol(std::string(s).c_str(), nullptr, 16)); }

// The class comes from the prefix of the node's name, not from the interface class the kernel
// reports: "sdb" is a disk, "lp0" a printer, and an unknown prefix gives OTHER.
int ClassOfNode(std::string_view node)
{
    if (StartsWith(node, "sd") || StartsWith(node, "usb")) return USB_DEV_CLASS_DISK;
    if (StartsWith(node, "lp")) return USB_DEV_CLASS_PRINTER;
    if (StartsWith(node, "ip")) return USB_DEV_CLASS_NET;
    return USB_DEV_CLASS_OTHER;
}

}  // namespace

// Walks the kernel's list line by line, gathers the values of one device in d, and stops at the
// first interface line of the device with the wanted bus and device numbers. szDevName plays no
// part in the search; it only decides devClass. pInfo is written only after the search has
// succeeded, so a device that is not found gives -1 and leaves it as it was.
extern "C" int usb_dev_get_info(const char *szDevName, USB_DEV_INFO *pInfo, int busNum, int devNum)
try {
    if (!VEMO_ARG_OK(NULL != szDevName && NULL != pInfo, 0)) return -1;
    vemo::UniqueFile fp(vemo::OpenTextFile(USB_KERNEL_DEVICES));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    Device d;
    bool complete = false;
    vemo::ForEachLine(fp.get(), [&](std::string_view raw) {
        std::string_view line = vemo::WithoutNewline(raw);
        const bool pairs = StartsWith(line, "C:") || StartsWith(line, "S:");
        const bool words = StartsWith(line, "T:") || StartsWith(line, "P:") || StartsWith(line, "I:");
        if (!pairs && !words) return true;
        if (StartsWith(line, "C:")) {
            // Drops "C:" and the mark after it, which is '*' for the active configuration. A line
            // of three characters or fewer gives an empty body, where a fixed start of 3 could lie
            // past the end.
            std::string body = vemo::TrimmedText(line.substr(line.size() > 3 ? 3 : line.size()));
            // Blanks do not split here, only '=' and the newline: "#Ifs= 1 Cfg#= 1" becomes
            // "#Ifs", " 1 Cfg#" and " 1", and Dec takes the number that leads the second token.
            std::vector<std::string_view> t = vemo::SplitTokens(body, "\n=");
            if (t.empty()) VEMO_LOG("fail to parse the line. [%s]", std::string(line).c_str());
            else d.numIfs = Dec(After(t, "#Ifs"));
            return true;
        }
        if (pairs) {
            // Product=, Manufacturer=, SerialNumber=: the value is the
            // rest of the line.
            std::string body = vemo::TrimmedText(line.substr(2));
            // The cut is at the first '=', so a value may hold further ones. A line with no '=' or
            // with nothing before it is logged and skipped, and the walk goes on.
            size_t eq = body.find('=');
            if (eq == std::string::npos || eq == 0) {
                VEMO_LOG("fail to parse the line. [%s]", std::string(line).c_str());
                return true;
            }
            std::string key = body.substr(0, eq), value = body.substr(eq + 1);
            if (key == "Product") d.productName = value;
            else if (key == "Manufacturer") d.manufacturer = value;
            else if (key == "SerialNumber") d.serial = value;
            return true;
        }
        // Blanks and '=' both split here, so "Lev=01" and "Spd= 480" alike become a key followed
        // by its value. The brackets split off the class name: "Cls=08(stor.)" gives "Cls", "08"
        // and "stor.".
        std::vector<std::string_view> t = vemo::SplitTokens(line, " \t\n()=");
        if (t.size() < 2) {
            VEMO_LOG("fail to parse the line. [%s]", std::string(line).c_str());
            return true;
        }
        if (t[0] == "T:") {
            d.bus = Dec(After(t, "Bus"));
            d.level = Dec(After(t, "Lev"));
            d.port = Dec(After(t, "Port"));
            d.dev = Dec(After(t, "Dev#"));
            d.speed = Dec(After(t, "Spd"));
        } else if (t[0] == "P:") {
            d.vendor = Hex(After(t, "Vendor"));
            d.product = Hex(After(t, "ProdID"));
        } else {
            d.ifClass = Hex(After(t, "Cls").substr(0, 2));
            d.ifSubClass = Hex(After(t, "Sub"));
            d.driver = std::string(After(t, "Driver"));
            // The kernel prints a device's T:, P:, S: and C: lines before its I: lines, so d is
            // full by now and can be compared. For another device d is emptied, or its serial or
            // names could pass to a following device that has none.
            if (d.dev == devNum && d.bus == busNum) {
                complete = true;
                return false;
            }
            d = Device();
        }
        return true;
    });
    if (!complete) {
        // A device without interface lines at the end of the list.
        if (d.dev != devNum || d.bus != busNum) return -1;
        d.ifClass = d.ifSubClass = 0;
    }

    memset(pInfo, 0, sizeof *pInfo);
    pInfo->devClass = ClassOfNode(szDevName);
    pInfo->busNum = d.bus;
    pInfo->level = d.level;
    pInfo->devNum = d.dev;
    pInfo->speed = d.speed;
    pInfo->ifClass = d.ifClass;
    pInfo->ifSubClass = d.ifSubClass;
    pInfo->port = d.port;
    pInfo->vendorId = d.vendor;
    pInfo->productId = d.product;
    pInfo->numIfs = d.numIfs;
    vemo::CopyText(pInfo->szDriver, sizeof pInfo->szDriver, d.driver);
    vemo::CopyText(pInfo->szManufacturer, sizeof pInfo->szManufacturer, d.manufacturer);
    vemo::CopyText(pInfo->szProduct, sizeof pInfo->szProduct, d.productName);
    char szVendor[128] = "", szProduct[128] = "";
    usb_dev_lookup(static_cast<unsigned long>(d.vendor), szVendor, sizeof szVendor,
                   static_cast<unsigned long>(d.product), szProduct, sizeof szProduct);
    // A name found by the lookup replaces the one the device reports, which otherwise stays as the
    // fallback.
    if (szVendor[0]) vemo::CopyText(pInfo->szManufacturer, sizeof pInfo->szManufacturer, szVendor);
    if (szProduct[0]) vemo::CopyText(pInfo->szProduct, sizeof pInfo->szProduct, szProduct);
    vemo::CopyText(pInfo->szSerial, sizeof pInfo->szSerial, d.serial);
    // Without both ids and a serial, szUniqueId stays empty from the memset. Vendor 0x12ab,
    // product 0x34 and serial "A1" give "12ab:0034:A1". The serial is read back from szSerial, so
    // that field must be filled first.
    if (d.vendor != 0 && d.product != 0 && !d.serial.empty()) {
        char szIds[48];
        snprintf(szIds, sizeof szIds, "%04lx:%04lx:", static_cast<unsigned long>(d.vendor),
                 static_cast<unsigned long>(d.product));
        vemo::CopyText(pInfo->szUniqueId, sizeof pInfo->szUniqueId, std::string(szIds) + pInfo->szSerial);
    }
    return 0;
}
VEMO_GUARD_END(-1)
