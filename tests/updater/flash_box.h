// A RedBoot flash box for the tests: the six partitions /dev/mtd0 ...
// /dev/mtd5 as emulated NOR partitions (platform/mtd_device.h) with a FIS
// directory of 256-byte records in /dev/mtd5, and readers for what the
// updater leaves on them.
#ifndef VEMO_TESTS_UPDATER_FLASH_BOX_H
#define VEMO_TESTS_UPDATER_FLASH_BOX_H

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "platform/mtd_device.h"
#include "testkit.h"

namespace flash_test {

constexpr uint32_t kBlock = 0x10000;  // erase block of the test flash

// One partition: its FIS name, its device file, where it lies and what it
// holds (the image; the rest of the partition reads as erased).
struct Part {
    std::string name;
    std::string device;
    uint32_t start = 0;
    uint32_t size = 0;
    std::string image;
    bool locked = true;
};

// Bytes that differ from partition to partition and from image to image.
inline std::string Pattern(size_t len, unsigned seed)
{
    std::string s(len, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < len; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>((x >> 16) & 0xFF);
    }
    return s;
}

inline void PutLe32(std::string &s, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; i++) s[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline uint32_t Le32(const std::string &s, size_t off)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<unsigned char>(s[off + i])) << (8 * i);
    return v;
}

// One 256-byte FIS record; mem_base and entry_point get values of their own
// so that a rewrite that touches them shows.
inline std::string FisRecord(const std::string &name, uint32_t base, uint32_t size, uint32_t datalen)
{
    std::string r(256, '\0');
    memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 16));
    PutLe32(r, 16, base);
    PutLe32(r, 20, 0x00008000u + base);
    PutLe32(r, 24, size);
    PutLe32(r, 28, 0x00008000u);
    PutLe32(r, 32, datalen);
    for (size_t i = 36; i < 256; i++) r[i] = static_cast<char>(i);
    return r;
}

struct FisEntry {
    std::string name;
    uint32_t base = 0, size = 0, datalen = 0;
    bool operator==(const FisEntry &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const FisEntry &e)
{
    return os << "{" << e.name << " 0x" << std::hex << e.base << " 0x" << e.size << " 0x" << e.datalen << std::dec
              << "}";
}

// The box's flash: RedBoot 2 blocks, zImage 6, rd.gz 6, vendor 1,
// RedBoot Config 1, FIS Directory 1; the images fill part of each.
struct FlashBox {
    std::vector<Part> parts;

    static FlashBox Standard()
    {
        FlashBox b;
        struct Row {
            const char *name;
            uint32_t blocks;
            size_t image;
        } rows[] = {
            {"RedBoot", 2, 0x18000}, {"zImage", 6, 3 * kBlock + 0x123}, {"rd.gz", 6, 4 * kBlock + 7},
            {"vendor", 1, 0x800},    {"RedBoot Config", 1, 0x1000},     {"FIS Directory", 1, 0},
        };
        uint32_t start = 0;
        for (unsigned i = 0; i < 6; i++) {
            Part p;
            p.name = rows[i].name;
            p.device = "/dev/mtd" + std::to_string(i);
            p.start = start;
            p.size = rows[i].blocks * kBlock;
            p.image = Pattern(rows[i].image, 100 + i);
            start += p.size;
            b.parts.push_back(p);
        }
        return b;
    }

    Part &operator[](const std::string &name)
    {
        for (Part &p : parts)
            if (p.name == name) return p;
        throw std::out_of_range(name);
    }

    uint32_t FlashSize() const
    {
        uint32_t end = 0;
        for (const Part &p : parts) end = std::max(end, p.start + p.size);
        return end;
    }

    // The FIS directory's bytes: one record per partition, the 0xFF end.
    std::string Directory() const
    {
        std::string dir;
        for (const Part &p : parts) dir += FisRecord(p.name, p.start, p.size, static_cast<uint32_t>(p.image.size()));
        dir += std::string(256, '\xFF');
        return dir;
    }

    // Writes the partition files and the emulation's description.
    void Install() const
    {
        vemo::platform::MtdEmuFlash flash;
        flash.erasesize = kBlock;
        flash.flashsize = FlashSize();
        for (const Part &p : parts) {
            std::string bytes = p.name == "FIS Directory" ? Directory() : p.image;
            bytes.resize(p.size, '\xFF');
            vemo::test::WriteFile(p.device, bytes);
            vemo::platform::MtdEmuPartition e;
            e.name = p.device.substr(p.device.rfind('/') + 1);
            e.start = p.start;
            e.size = p.size;
            e.locked = p.locked;
            flash.parts.push_back(e);
        }
        vemo::test::RemoveTree(vemo::platform::MtdEmuImagePath("/dev"));
        ASSERT_TRUE(vemo::platform::MtdEmuSave("/dev", flash));
    }
};

inline vemo::platform::MtdEmuFlash Emulation()
{
    vemo::platform::MtdEmuFlash flash;
    EXPECT_TRUE(vemo::platform::MtdEmuLoad("/dev", &flash));
    return flash;
}

// Sets the fault counters of one partition file ("mtd2").
inline void SetFaults(const std::string &file, uint32_t erases, uint32_t writes)
{
    vemo::platform::MtdEmuFlash flash = Emulation();
    for (auto &p : flash.parts) {
        if (p.name != file) continue;
        p.erase_faults = erases;
        p.write_faults = writes;
    }
    ASSERT_TRUE(vemo::platform::MtdEmuSave("/dev", flash));
}

// The records of the FIS directory now in /dev/mtd5.
inline std::vector<FisEntry> ReadDirectory()
{
    std::string dir = vemo::test::ReadFile("/dev/mtd5").value_or("");
    std::vector<FisEntry> out;
    for (size_t off = 0; off + 256 <= dir.size() && dir[off] != '\xFF'; off += 256) {
        FisEntry e;
        e.name = std::string(dir.data() + off, strnlen(dir.data() + off, 16));
        e.base = Le32(dir, off + 16);
        e.size = Le32(dir, off + 24);
        e.datalen = Le32(dir, off + 32);
        out.push_back(e);
    }
    return out;
}

// What the box holds: every partition file, and each partition's place as
// the emulated kernel has it ("mtd1" -> start, size).
struct Snapshot {
    std::map<std::string, std::string> files;
    std::map<std::string, std::pair<uint32_t, uint32_t>> layout;
    bool operator==(const Snapshot &) const = default;
};

inline Snapshot Take()
{
    Snapshot s;
    for (int i = 0; i < 6; i++) {
        std::string dev = "/dev/mtd" + std::to_string(i);
        s.files[dev] = vemo::test::ReadFile(dev).value_or("<missing>");
    }
    for (const auto &p : Emulation().parts) s.layout[p.name] = {p.start, p.size};
    return s;
}

// The partitions of the directory never overlap and stay in the flash.
inline void ExpectNoOverlap(const std::vector<FisEntry> &dir, uint32_t flashSize)
{
    for (size_t i = 0; i < dir.size(); i++) {
        EXPECT_LE(static_cast<uint64_t>(dir[i].base) + dir[i].size, flashSize) << dir[i];
        for (size_t j = i + 1; j < dir.size(); j++) {
            bool apart = dir[i].base + dir[i].size <= dir[j].base || dir[j].base + dir[j].size <= dir[i].base;
            EXPECT_TRUE(apart) << dir[i] << " " << dir[j];
        }
    }
}

}  // namespace flash_test

#endif
