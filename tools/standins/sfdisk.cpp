// The box's partitioning tool, as the disk library runs it, on devices and
// image files (built on libfdisk). Units are always 512-byte sectors of the
// device; numbers are decimal, partition ids hexadecimal.
//
//   sfdisk -l [-uS] [-N<n>] DEV          list partition n (or all) one per line:
//                                        "<dev><n> <start> <end> <sectors> <id> <system>"
//   sfdisk -N<n> [-j<s>|-o<s>] [-z<s>|-z-1] [-t<id>] [-E] DEV
//                                        create (or replace) partition n: -j leaves s
//                                        sectors free after the previous partition
//                                        (after the disk start for partition 1), -o
//                                        starts at sector s, -z gives the size (-1 to
//                                        the end of the disk, or of the extended
//                                        partition for a logical one), -E makes an
//                                        extended partition (id f unless -t says)
//   sfdisk -N<n> -D DEV                  delete partition n (-o, -z and -t are ignored)
//   sfdisk --fast-delete -1|<a>:<b> DEV  delete all partitions, or those numbered a..b
//                                        (absent ones are no error)
//   sfdisk -M1 DEV                       make sure DEV carries a partition table: an
//                                        empty MS-DOS table is written unless it already
//                                        has an MS-DOS or GPT one
//
// After each change of a table, a disk in /dev that is an image file or a
// loop device's node gets its partition nodes (see sfdisk_nodes.h).
//
// Accepted and without effect here: -q (the tool prints nothing but errors
// anyway), -f, -F and -A. --no-reread: the kernel is not asked to read the
// new table of a block device again. Exit status 0, or 1 with a message on
// standard error.
#include <errno.h>
#include <libfdisk/libfdisk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sfdisk_nodes.h"

namespace {

struct Options {
    bool list = false;
    bool del = false;
    bool extended = false;
    bool noReread = false;
    bool haveJ = false, haveO = false, haveZ = false, haveT = false;
    int msdos = -1;  // -M value
    int partno = 0;  // -N value, 1-based; 0: none
    unsigned long long j = 0, o = 0;
    long long z = 0;
    unsigned int t = 0;
    std::string fastDelete;  // --fast-delete argument
    std::string device;
};

[[noreturn]] void Die(const std::string &msg)
{
    fprintf(stderr, "sfdisk: %s\n", msg.c_str());
    exit(1);
}

bool ParseU64(const std::string &s, unsigned long long *out)
{
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s.c_str(), &end, 10);
    if (errno || *end) return false;
    *out = v;
    return true;
}

// "-Xvalue" or "-X value".
std::string OptionValue(const std::vector<std::string> &args, size_t *i)
{
    const std::string &a = args[*i];
    if (a.size() > 2) return a.substr(2);
    if (*i + 1 >= args.size()) Die("option " + a + " needs a value");
    return args[++*i];
}

Options Parse(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "--fast-delete") {
            if (i + 1 >= args.size()) Die("--fast-delete needs a range");
            o.fastDelete = args[++i];
        } else if (a == "--no-reread") {
            o.noReread = true;
        } else if (a == "-l") {
            o.list = true;
        } else if (a == "-D") {
            o.del = true;
        } else if (a == "-E") {
            o.extended = true;
        } else if (a == "-q" || a == "-f" || a == "-F" || a == "-A") {
        } else if (a.rfind("-u", 0) == 0) {
            if (OptionValue(args, &i) != "S") Die("only sectors (-uS) are supported");
        } else if (a.rfind("-N", 0) == 0) {
            unsigned long long n;
            if (!ParseU64(OptionValue(args, &i), &n) || n < 1 || n > 128) Die("bad partition number");
            o.partno = static_cast<int>(n);
        } else if (a.rfind("-j", 0) == 0) {
            if (!ParseU64(OptionValue(args, &i), &o.j)) Die("bad -j value");
            o.haveJ = true;
        } else if (a.rfind("-o", 0) == 0) {
            if (!ParseU64(OptionValue(args, &i), &o.o)) Die("bad -o value");
            o.haveO = true;
        } else if (a.rfind("-z", 0) == 0) {
            std::string v = OptionValue(args, &i);
            unsigned long long n;
            if (v == "-1") o.z = -1;
            else if (ParseU64(v, &n) && n <= static_cast<unsigned long long>(INT64_MAX))
                o.z = static_cast<long long>(n);
            else Die("bad -z value");
            o.haveZ = true;
        } else if (a.rfind("-t", 0) == 0) {
            std::string v = OptionValue(args, &i);
            char *end = nullptr;
            unsigned long n = strtoul(v.c_str(), &end, 16);
            if (v.empty() || *end || n > 0xFF) Die("bad partition id " + v);
            o.t = static_cast<unsigned int>(n);
            o.haveT = true;
        } else if (a.rfind("-M", 0) == 0) {
            std::string v = OptionValue(args, &i);
            if (v != "1") Die("only -M1 is supported");
            o.msdos = 1;
        } else if (!a.empty() && a[0] == '-') {
            Die("unknown option " + a);
        } else if (o.device.empty()) {
            o.device = a;
        } else {
            Die("more than one device given");
        }
    }
    if (o.device.empty()) Die("no device given");
    return o;
}

// ---- GPT partition types as MBR ids ---------------------------------------

struct GptType {
    unsigned int id;
    const char *guid;
};

constexpr GptType kGptTypes[] = {
    {0x83, "0FC63DAF-8483-4772-8E79-3D69D8477DE4"},  // Linux filesystem
    {0x82, "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F"},  // Linux swap
    {0xFD, "A19D880F-05FC-4D3B-A006-743F0F84911E"},  // Linux RAID
    {0x8E, "E6D6D379-F507-44C2-A23C-238F2A3DF928"},  // Linux LVM
    {0xEF, "C12A7328-F81F-11D2-BA4B-00A0C93EC93B"},  // EFI system
    {0x07, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},  // Microsoft basic data
};

class Disk {
public:
    Disk(const std::string &dev, bool readonly) : dev_(dev)
    {
        cxt_ = fdisk_new_context();
        if (!cxt_) Die("out of memory");
        fdisk_disable_dialogs(cxt_, 1);
        if (fdisk_assign_device(cxt_, dev.c_str(), readonly ? 1 : 0) != 0)
            Die("cannot open " + dev + ": " + strerror(errno));
        // Partitions go exactly where they are asked for.
        fdisk_save_user_grain(cxt_, fdisk_get_sector_size(cxt_));
        fdisk_reset_alignment(cxt_);
        if (IsDos()) fdisk_set_first_lba(cxt_, 1);
        // The table as the kernel knows it, for a disk in use.
        if (!readonly && HasLabel()) fdisk_get_partitions(cxt_, &before_);
    }
    ~Disk()
    {
        fdisk_unref_table(before_);
        fdisk_unref_context(cxt_);
    }
    Disk(const Disk &) = delete;
    Disk &operator=(const Disk &) = delete;

    bool HasLabel() { return fdisk_has_label(cxt_) == 1; }
    bool IsDos() { return fdisk_is_label(cxt_, DOS) == 1; }
    bool IsGpt() { return fdisk_is_label(cxt_, GPT) == 1; }

    void CreateDos()
    {
        if (fdisk_create_disklabel(cxt_, "dos") != 0) Die("cannot create an MS-DOS table on " + dev_);
        fdisk_set_first_lba(cxt_, 1);
    }

    // The used partitions, sorted by number (0-based numbers).
    std::vector<fdisk_partition *> Partitions()
    {
        std::vector<fdisk_partition *> out;
        size_t n = fdisk_get_npartitions(cxt_);
        for (size_t i = 0; i < n; i++) {
            if (fdisk_is_partition_used(cxt_, i) != 1) continue;
            fdisk_partition *pa = nullptr;
            if (fdisk_get_partition(cxt_, i, &pa) == 0 && pa) out.push_back(pa);
        }
        return out;
    }

    fdisk_partition *Get(size_t partno)
    {
        if (partno >= fdisk_get_npartitions(cxt_) || fdisk_is_partition_used(cxt_, partno) != 1) return nullptr;
        fdisk_partition *pa = nullptr;
        return fdisk_get_partition(cxt_, partno, &pa) == 0 ? pa : nullptr;
    }

    unsigned int IdOf(fdisk_partition *pa)
    {
        fdisk_parttype *t = fdisk_partition_get_type(pa);
        if (!t) return 0;
        if (IsDos()) return fdisk_parttype_get_code(t);
        const char *s = fdisk_parttype_get_string(t);
        for (const GptType &g : kGptTypes)
            if (s && strcasecmp(s, g.guid) == 0) return g.id;
        return 0;
    }

    const char *NameOf(fdisk_partition *pa)
    {
        fdisk_parttype *t = fdisk_partition_get_type(pa);
        const char *name = t ? fdisk_parttype_get_name(t) : nullptr;
        return name && *name ? name : "Unknown";
    }

    fdisk_parttype *TypeFor(unsigned int id)
    {
        fdisk_label *lb = fdisk_get_label(cxt_, nullptr);
        if (IsDos()) return fdisk_label_get_parttype_from_code(lb, id);
        for (const GptType &g : kGptTypes)
            if (g.id == id) return fdisk_label_get_parttype_from_string(lb, g.guid);
        return nullptr;
    }

    void PrintLine(fdisk_partition *pa)
    {
        size_t partno = fdisk_partition_get_partno(pa);
        char *name = fdisk_partname(dev_.c_str(), partno + 1);
        unsigned long long start = fdisk_partition_get_start(pa);
        unsigned long long size = fdisk_partition_get_size(pa);
        printf("%-12s %12llu %12llu %12llu %2x  %s\n", name ? name : dev_.c_str(), start,
               size ? start + size - 1 : start, size, IdOf(pa), NameOf(pa));
        free(name);
    }

    void Delete(size_t partno)
    {
        if (fdisk_delete_partition(cxt_, partno) != 0)
            Die("cannot delete partition " + std::to_string(partno + 1) + " of " + dev_);
    }

    void Add(fdisk_partition *pa)
    {
        if (fdisk_add_partition(cxt_, pa, nullptr) != 0)
            Die("cannot create partition " + std::to_string(fdisk_partition_get_partno(pa) + 1) + " on " + dev_);
    }

    void Write(bool reread)
    {
        if (fdisk_write_disklabel(cxt_) != 0) Die("cannot write the partition table of " + dev_);
        // A disk whose partitions are in use (members of the system arrays)
        // cannot be read again as a whole: the kernel is told of the
        // partitions that changed, one by one, as util-linux's sfdisk does.
        if (reread && !fdisk_is_regfile(cxt_) && fdisk_reread_partition_table(cxt_) != 0) {
            if (!before_) before_ = fdisk_new_table();
            if (!before_ || fdisk_reread_changes(cxt_, before_) != 0)
                Die("the kernel cannot be told of the new partitions of " + dev_);
        }
        if (fdisk_deassign_device(cxt_, 0) != 0) Die("cannot close " + dev_);
    }

    unsigned long long LastLba() { return fdisk_get_last_lba(cxt_); }

    unsigned long long Bytes() { return fdisk_get_nsectors(cxt_) * fdisk_get_sector_size(cxt_); }

    // The partitions with their node names, for the partition nodes.
    void Table(std::vector<standin::TablePart> *parts, std::map<int, std::string> *names)
    {
        if (!HasLabel()) return;
        const unsigned long long sector = fdisk_get_sector_size(cxt_);
        for (fdisk_partition *pa : Partitions()) {
            const int n = static_cast<int>(fdisk_partition_get_partno(pa)) + 1;
            standin::TablePart p;
            p.n = n;
            p.offset = fdisk_partition_get_start(pa) * sector;
            p.bytes = fdisk_partition_get_size(pa) * sector;
            // The kernel's node of an extended partition covers its first KiB.
            if (IsDos() && fdisk_partition_is_container(pa) == 1) p.bytes = std::min(p.bytes, 1024ull);
            fdisk_unref_partition(pa);
            char *name = fdisk_partname(dev_.c_str(), static_cast<size_t>(n));
            if (!name) continue;
            (*names)[n] = name;
            free(name);
            parts->push_back(p);
        }
    }

private:
    std::string dev_;
    fdisk_table *before_ = nullptr;
    fdisk_context *cxt_ = nullptr;
};

int List(const Options &o)
{
    Disk disk(o.device, true);
    if (!disk.HasLabel()) return o.partno ? 1 : 0;
    if (o.partno) {
        fdisk_partition *pa = disk.Get(static_cast<size_t>(o.partno - 1));
        if (!pa) return 1;
        disk.PrintLine(pa);
        fdisk_unref_partition(pa);
        return 0;
    }
    for (fdisk_partition *pa : disk.Partitions()) {
        disk.PrintLine(pa);
        fdisk_unref_partition(pa);
    }
    return 0;
}

int MsDos(const Options &o)
{
    Disk disk(o.device, false);
    if (disk.IsDos() || disk.IsGpt()) return 0;
    disk.CreateDos();
    disk.Write(!o.noReread);
    return 0;
}

int FastDelete(const Options &o)
{
    unsigned long long from = 1, to = 128;
    if (o.fastDelete != "-1") {
        size_t colon = o.fastDelete.find(':');
        if (colon == std::string::npos || !ParseU64(o.fastDelete.substr(0, colon), &from) ||
            !ParseU64(o.fastDelete.substr(colon + 1), &to) || from < 1 || from > to)
            Die("bad range " + o.fastDelete);
    }
    Disk disk(o.device, false);
    if (!disk.HasLabel()) return 0;
    // Highest first: deleting a logical partition renumbers the ones after
    // it, and deleting the extended partition takes its logical ones along.
    std::vector<size_t> doomed;
    for (fdisk_partition *pa : disk.Partitions()) {
        size_t n = fdisk_partition_get_partno(pa) + 1;
        if (n >= from && n <= to) doomed.push_back(n - 1);
        fdisk_unref_partition(pa);
    }
    std::sort(doomed.rbegin(), doomed.rend());
    for (size_t n : doomed) {
        fdisk_partition *pa = disk.Get(n);
        if (!pa) continue;  // went with its extended partition
        fdisk_unref_partition(pa);
        disk.Delete(n);
    }
    if (!doomed.empty()) disk.Write(!o.noReread);
    return 0;
}

int DeleteOne(const Options &o)
{
    Disk disk(o.device, false);
    if (!disk.HasLabel()) Die("no partition table on " + o.device);
    size_t partno = static_cast<size_t>(o.partno - 1);
    fdisk_partition *pa = disk.Get(partno);
    if (!pa) Die("partition " + std::to_string(o.partno) + " does not exist on " + o.device);
    fdisk_unref_partition(pa);
    disk.Delete(partno);
    disk.Write(!o.noReread);
    return 0;
}

int Create(const Options &o)
{
    Disk disk(o.device, false);
    if (!disk.HasLabel()) Die("no partition table on " + o.device);
    const bool dos = disk.IsDos();
    const bool logical = dos && o.partno > 4;
    if (!dos && o.extended) Die("extended partitions exist only in MS-DOS tables");
    if (logical && o.extended) Die("an extended partition must be a primary one");

    unsigned int id = o.haveT ? o.t : (o.extended ? 0x0F : 0x83);
    if (o.extended && id != 0x05 && id != 0x0F && id != 0x85) Die("-E needs an extended partition id");

    // The partition it replaces goes first; a logical one only when it is
    // the last, since the later ones would be renumbered.
    std::vector<fdisk_partition *> parts = disk.Partitions();
    size_t extIdx = SIZE_MAX;
    unsigned long long extStart = 0, extEnd = 0;
    int lastLogical = 4;
    for (fdisk_partition *pa : parts) {
        size_t n = fdisk_partition_get_partno(pa);
        if (dos && fdisk_partition_is_container(pa) == 1) {
            extIdx = n;
            extStart = fdisk_partition_get_start(pa);
            extEnd = extStart + fdisk_partition_get_size(pa) - 1;
        }
        if (n >= 4) lastLogical = std::max(lastLogical, static_cast<int>(n + 1));
    }
    for (fdisk_partition *pa : parts) fdisk_unref_partition(pa);

    const size_t partno = static_cast<size_t>(o.partno - 1);
    if (logical) {
        if (extIdx == SIZE_MAX) Die("no extended partition for logical partition " + std::to_string(o.partno));
        if (o.partno > lastLogical + 1) Die("logical partitions are numbered without gaps");
        if (o.partno < lastLogical) Die("partition " + std::to_string(o.partno) + " exists");
    }
    if (fdisk_partition *old = disk.Get(partno)) {
        fdisk_unref_partition(old);
        disk.Delete(partno);
    }

    // Start: -o, else -j after the previous partition.
    unsigned long long start = 0;
    if (o.haveO) {
        start = o.o;
    } else {
        unsigned long long base = 0;
        bool found = false;
        if (logical) {
            base = extStart;
            for (int n = o.partno - 1; n >= 5 && !found; n--) {
                if (fdisk_partition *pa = disk.Get(static_cast<size_t>(n - 1))) {
                    base = fdisk_partition_get_start(pa) + fdisk_partition_get_size(pa);
                    fdisk_unref_partition(pa);
                    found = true;
                }
            }
        } else {
            int lowest = dos ? std::min(o.partno - 1, 4) : o.partno - 1;
            for (int n = lowest; n >= 1 && !found; n--) {
                if (fdisk_partition *pa = disk.Get(static_cast<size_t>(n - 1))) {
                    base = fdisk_partition_get_start(pa) + fdisk_partition_get_size(pa);
                    fdisk_unref_partition(pa);
                    found = true;
                }
            }
        }
        start = base + (o.haveJ ? o.j : 0);
    }
    const unsigned long long end = logical ? extEnd : disk.LastLba();
    if (start > end) Die("the start sector lies beyond the end of the disk");
    unsigned long long size = (!o.haveZ || o.z < 0) ? end - start + 1 : static_cast<unsigned long long>(o.z);
    if (size == 0) Die("a partition needs at least one sector");

    fdisk_parttype *type = disk.TypeFor(id);
    if (!type) Die("partition id " + std::to_string(id) + " is not known for this table");
    fdisk_partition *pa = fdisk_new_partition();
    if (!pa) Die("out of memory");
    fdisk_partition_set_partno(pa, partno);
    fdisk_partition_set_start(pa, start);
    fdisk_partition_set_size(pa, size);
    fdisk_partition_size_explicit(pa, 1);
    fdisk_partition_set_type(pa, type);
    disk.Add(pa);
    fdisk_unref_partition(pa);
    disk.Write(!o.noReread);
    return 0;
}

// Brings the partition nodes of the device in line with its table.
void RefreshNodes(const std::string &dev)
{
    if (!standin::WantsPartitionNodes(dev)) return;
    std::vector<standin::TablePart> parts;
    std::map<int, std::string> names;
    unsigned long long bytes = 0;
    {
        Disk disk(dev, true);
        disk.Table(&parts, &names);
        bytes = disk.Bytes();
    }
    standin::UpdatePartitionNodes(dev, parts, names, bytes);
}

int Change(const Options &o)
{
    if (!o.fastDelete.empty()) return FastDelete(o);
    if (o.msdos == 1) return MsDos(o);
    if (!o.partno) Die("no partition number (-N) given");
    if (o.del) return DeleteOne(o);
    return Create(o);
}

}  // namespace

int main(int argc, char **argv)
{
    Options o = Parse(argc, argv);
    if (o.list && o.fastDelete.empty() && o.msdos != 1) return List(o);
    const int rc = Change(o);
    if (rc == 0) RefreshNodes(o.device);
    return rc;
}
