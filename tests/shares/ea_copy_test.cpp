// The attribute copy between file-system kinds: a store written in the
// source kind's form must arrive whole in the destination kind's form, and
// a move must leave nothing of it behind, except what failed to arrive.
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "eas_fixture.h"
#include "index_fixture.h"
#include "testkit.h"
#include "vemo_copy.h"
#include "vemo_ea.h"
#include "vemo_fs.h"

using namespace vemo::test;

namespace {

enum Kind { EXT, FAT, HFS };

const char *Volume(Kind k, bool second)
{
    switch (k) {
    case EXT:
        return second ? "/volume2" : "/volume1";
    case FAT:
        return second ? "/volumeUSB2/usbshare2" : "/volumeUSB1/usbshare1";
    default:
        return second ? "/volumeUSB4/usbshare4" : "/volumeUSB3/usbshare3";
    }
}

const char *KindName(Kind k) { return k == EXT ? "EXT" : k == FAT ? "FAT" : "HFS"; }

// A store as every form should carry it.
struct Store {
    std::vector<std::pair<std::string, std::string>> attrs;  // sorted by name
    std::string finderInfo;                                  // 32 bytes
    std::string fork;
    std::map<std::string, std::string> perFile;
    bool operator==(const Store &) const = default;
};

Store Sample()
{
    Store s;
    s.attrs = {{"colour", "blue"}, {"user.note", eas_test::Pattern(1500)}};
    s.finderInfo = "TEXTvemo" + std::string(24, '\x01');
    s.fork = eas_test::Pattern(300, 3);
    s.perFile = {{"VEMO@thumb_S.jpg", "small"}, {"VEMO@thumb_M.jpg", "medium"}};
    return s;
}

std::string Dir(const std::string &file) { return file.substr(0, file.rfind('/')); }
std::string Base(const std::string &file) { return file.substr(file.rfind('/') + 1); }

const std::string kHfsPrefix = "user.vemo.hfs.";

// Writes the store of `file` in the form kind `k` keeps it.
void WriteStore(Kind k, const std::string &file, const Store &s)
{
    WriteFile(file, "data");
    std::string ea = Dir(file) + "/@eaDir/" + Base(file);
    for (const auto &[name, value] : s.perFile) WriteFile(ea + "/" + name, value);
    if (k == EXT) {
        WriteFile(ea + "@VemoEAStream", eas_test::Build(s.attrs, ""));
        WriteFile(ea + "@VemoResource", eas_test::Build({}, s.fork, false, s.finderInfo));
    } else if (k == FAT) {
        WriteFile(Dir(file) + "/._" + Base(file), eas_test::Build(s.attrs, s.fork, true, s.finderInfo));
    } else {
        auto set = [&](const std::string &name, const std::string &v) {
            ASSERT_EQ(setxattr(file.c_str(), (kHfsPrefix + name).c_str(), v.data(), v.size(), 0), 0) << name;
        };
        for (const auto &[name, value] : s.attrs) set(name, value);
        set("com.apple.FinderInfo", s.finderInfo);
        set("rsrc", s.fork);
    }
}

// Reads the store of `file` from the form of kind `k`; "" or what is wrong.
std::string ReadStore(Kind k, const std::string &file, Store *s)
{
    std::string ea = Dir(file) + "/@eaDir/" + Base(file);
    if (Exists(ea))
        for (const std::string &name : ListDir(ea)) s->perFile[name] = ReadFile(ea + "/" + name).value_or("?");
    eas_test::Stream st;
    if (k == EXT) {
        std::string why = eas_test::Parse(ReadFile(ea + "@VemoEAStream").value_or(""), &st);
        if (!why.empty()) return "attribute stream: " + why;
        for (const auto &a : st.attrs) s->attrs.emplace_back(a.name, a.value);
        why = eas_test::Parse(ReadFile(ea + "@VemoResource").value_or(""), &st);
        if (!why.empty()) return "resource stream: " + why;
        s->finderInfo = st.finderInfo;
        s->fork = st.fork;
    } else if (k == FAT) {
        std::string why = eas_test::Parse(ReadFile(Dir(file) + "/._" + Base(file)).value_or(""), &st);
        if (!why.empty()) return "._ file: " + why;
        for (const auto &a : st.attrs) s->attrs.emplace_back(a.name, a.value);
        s->finderInfo = st.finderInfo;
        s->fork = st.fork;
    } else {
        char names[8192];
        ssize_t n = listxattr(file.c_str(), names, sizeof names);
        for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(strlen(names + at)) + 1) {
            std::string name = names + at;
            if (name.rfind(kHfsPrefix, 0) != 0) continue;
            std::string value(4096, '\0');
            ssize_t len = getxattr(file.c_str(), name.c_str(), value.data(), value.size());
            value.resize(len < 0 ? 0 : static_cast<size_t>(len));
            name = name.substr(kHfsPrefix.size());
            if (name == "com.apple.FinderInfo") s->finderInfo = value;
            else if (name == "rsrc") s->fork = value;
            else s->attrs.emplace_back(name, value);
        }
    }
    std::sort(s->attrs.begin(), s->attrs.end());
    return "";
}

// What of the store a moved-away source still has in kind `k`'s own form
// (HFS+ attributes go with the file itself and are not counted).
std::vector<std::string> Leftovers(Kind k, const std::string &file)
{
    std::vector<std::string> left;
    for (const std::string &p : {Dir(file) + "/@eaDir", Dir(file) + "/._" + Base(file)})
        if (Exists(p)) left.push_back(p);
    (void)k;
    return left;
}

class EaCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakeTool("/usr/vemo/bin/vemoacltool");
        std::string kinds;
        for (Kind k : {EXT, FAT, HFS})
            for (bool second : {false, true}) {
                MountTmpfs(Volume(k, second));
                if (k != EXT) kinds += std::string(Volume(k, second)) + (k == FAT ? " vfat\n" : " hfsplus\n");
            }
        WriteFile("/run/vemo_platform/fs_types", kinds);
    }
};

}  // namespace

TEST_F(EaCopy, StoreArrivesWholeBetweenEveryPairOfKinds)
{
    const Store sample = Sample();
    for (Kind from : {EXT, FAT, HFS})
        for (Kind to : {EXT, FAT, HFS})
            for (int move : {0, 1}) {
                if (from == FAT && to == HFS) continue;  // no transfer between these kinds
                if (from == HFS && to == FAT) continue;
                SCOPED_TRACE(std::string(KindName(from)) + " -> " + KindName(to) + (move ? " move" : " copy"));
                std::string name = std::string("f") + KindName(from) + KindName(to) + std::to_string(move);
                std::string src = std::string(Volume(from, false)) + "/" + name + "/a.txt";
                std::string dst = std::string(Volume(to, true)) + "/" + name + "/a.txt";
                WriteStore(from, src, sample);
                WriteFile(dst, "data");
                EXPECT_EQ(VEMOEACopy(src.c_str(), dst.c_str(), move, 1, -1, -1, 0, 0), 0);
                Store got;
                EXPECT_EQ(ReadStore(to, dst, &got), "");
                EXPECT_EQ(got.attrs, sample.attrs);
                EXPECT_EQ(got.finderInfo, sample.finderInfo);
                EXPECT_TRUE(got.fork == sample.fork) << got.fork.size();
                EXPECT_EQ(got.perFile, sample.perFile);
                if (move) {
                    EXPECT_EQ(Leftovers(from, src), std::vector<std::string>{});
                } else {
                    Store kept;
                    EXPECT_EQ(ReadStore(from, src, &kept), "");
                    EXPECT_TRUE(kept == sample);
                }
            }
}
