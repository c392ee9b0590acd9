// The shared mount-table reader.
#include "private/vemo_mounts.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "private/vemo_fd.h"
#include "private/vemo_rewrite.h"

namespace vemo {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Splits one line into its blank-separated fields.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    // The fields are views into line and hold only as long as its buffer does.
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

}  // namespace

// Undoes the mount table's octal escapes: \040 is 0*64 + 4*8 + 0 = 32, a space. A backslash
// without three octal digits after it is copied as it stands.
std::string DecodeMountField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
            IsOctal(field[i + 3])) {
            int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Leaves \000 and values above 255, such as \400, undecoded: the first would end a C
            // string early and the others do not fit a byte.
            if (v > 0 && v < 256) {
                out.push_back(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Refills out with one entry for each usable line. A false result means the file did not open or
// memory ran out, and out is then empty.
bool ReadMountTable(std::vector<MountEntry> &out, bool keepAufs, const char *path)
{
    out.clear();
    UniqueFile fp(OpenTextFile(path));
    if (!fp) return false;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t n;
    bool ok = true;
    try {
        while ((n = getline(&line, &cap, fp.get())) > 0) {
            std::string_view text(line, static_cast<size_t>(n));
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
            // Splitting comes before decoding, so an escaped space stays inside its field.
            std::vector<std::string_view> f = SplitFields(text);
            if (f.size() < 3) continue;
            MountEntry e;
            e.device = DecodeMountField(f[0]);
            e.dir = DecodeMountField(f[1]);
            e.type = DecodeMountField(f[2]);
            if (f.size() > 3) e.options = DecodeMountField(f[3]);
            if (!keepAufs && e.type == "aufs") continue;
            out.push_back(std::move(e));
        }
    } catch (const std::bad_alloc &) {
        out.clear();
        ok = false;
    }
    // Reached after an exception too, as getline's buffer is malloc memory; errno is set
    // afterwards because free may change it.
    free(line);
    if (!ok) errno = ENOMEM;
    return ok;
}

bool MountOptionsReadOnly(std::string_view options) { return options.substr(0, 2) == "ro"; }

// True when the mounted device is the named disk or that name followed by digits alone: sda
// accepts /dev/sda and /dev/sda1, not /dev/sdaa1.
bool MountDeviceIsDisk(std::string_view mountDevice, std::string_view name)
{
    constexpr std::string_view kDev = "/dev/";
    if (name.substr(0, kDev.size()) == kDev) name.remove_prefix(kDev.size());
    if (name.empty() || mountDevice.substr(0, kDev.size()) != kDev) return false;
    mountDevice.remove_prefix(kDev.size());
    if (mountDevice.substr(0, name.size()) != name) return false;
    for (char c : mountDevice.substr(name.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace vemo
