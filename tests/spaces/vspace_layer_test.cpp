// The layer status file: entries and their text, reads by key and by space
// path, writes under the lock with the copy in /etc/space, the layer device
// lookups and the layer devices of a space record.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "plant.h"
#include "platform/scaled_sleep.h"
#include "testkit.h"
#include "vemo_vspace.h"
#include "vemo_vspace_table.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

// The tests write this file directly and compare it as raw text, so they fix the exact format of a
// line, including item order, quotes and newlines, and not only what the library's reader accepts.
const char *kStatus = VSPACE_LAYER_STATUS_FILE;

// Owns one hash for the length of a scope. The pointer is public because the calls take its
// address and may put another pointer there. An implicit copy would free the same hash twice, so
// hand it on by reference or through p.
struct Hash {
    SzHash *p = VLIBCSzHashAlloc(0);
    ~Hash() { VLIBCSzHashFree(p); }
    Hash &Set(const char *k, const char *v)
    {
        VLIBCSzHashSetValue(&p, k, v);
        return *this;
    }
    // An absent key reads as "(none)" and a present key without text as "", so a test can tell a
    // missing item from an empty one such as "REFERENCE:".
    std::string Get(const char *k) const
    {
        const char *v = VLIBCSzHashGetValue(p, k);
        return v ? v : "(none)";
    }
};

// Takes over the text the library allocated and frees it after copying. A null result becomes
// "(null)", because building a std::string from a null pointer is undefined; h itself may be null.
std::string ToStr(const SzHash *h)
{
    char *s = virtual_space_layer_entry_tostr(h);
    std::string out = s ? s : "(null)";
    free(s);
    return out;
}

// The rest of the record is zeroed, so it has no RAID list and its layer device fields start out
// empty. The device is set to the same text as the path.
SPACE_INFO Space(const char *path, const char *reference)
{
    SPACE_INFO s{};
    snprintf(s.szPath, sizeof s.szPath, "%s", path);
    snprintf(s.szReference, sizeof s.szReference, "%s", reference);
    snprintf(s.szDevice, sizeof s.szDevice, "%s", path);
    return s;
}

// Two spaces with layers; the second line lacks its newline.
const char *kTwoSpaces =
    "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n"
    "lvuuid-7=\"SPACE:/dev/vg1/volume_1,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume2\"";

}  // namespace

TEST(LayerEntry, TextOrderFollowsTheStackNotTheFillOrder)
{
    Hash h;
    // UUID is in the hash but must not appear in the text: on a line it is the key before the
    // equals sign, not one of the items.
    h.Set("REFERENCE", "/volume1").Set("FCACHE", "/dev/mapper/cachedev_0").Set("UUID", "k");
    h.Set("HA", "/dev/drbd0").Set("SPACE", "/dev/md2");
    EXPECT_EQ(ToStr(h.p), "SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1");

    // Without SPACE the text begins with the comma that would have followed it. The expected
    // string fixes that form, so joining the items differently would show up here.
    Hash noSpace;
    noSpace.Set("REFERENCE", "/volume1").Set("SNAPSHOT_ORG", "/dev/mapper/o");
    EXPECT_EQ(ToStr(noSpace.p), ",SNAPSHOT_ORG:/dev/mapper/o,REFERENCE:/volume1");

    Hash empty;
    EXPECT_EQ(ToStr(empty.p), "(null)");
    EXPECT_EQ(ToStr(nullptr), "(null)");

    // The length comes from the items: long values in a hash whose pool grew.
    Hash big;
    // The value has 12 + 900 = 912 characters, so a small fixed buffer or a length guessed from
    // the number of items would cut the text.
    const std::string longDev = "/dev/mapper/" + std::string(900, 'x');
    big.Set("SPACE", "/dev/md2").Set("FCACHE", longDev.c_str()).Set("REFERENCE", "/volume1");
    EXPECT_EQ(ToStr(big.p), "SPACE:/dev/md2,FCACHE:" + longDev + ",REFERENCE:/volume1");
}

TEST(LayerEntry, ParseSplitsAtTheFirstColonAndTypesTheItems)
{
    Hash h;
    VSPACE_LAYER_ITEM *items = nullptr;
    // Three edge cases in one string: the empty item between the two commas is skipped, the second
    // colon of "x:y" stays in the value, and "REFERENCE:" gives an item with an empty value rather
    // than an error.
    ASSERT_EQ(virtual_space_layer_entry_parse("SPACE:/dev/md2,,FCACHE:/dev/mapper/x:y,REFERENCE:", &h.p, &items), 0);
    EXPECT_EQ(h.Get("FCACHE"), "/dev/mapper/x:y");
    EXPECT_EQ(h.Get("REFERENCE"), "");
    std::vector<std::string> seen;
    for (VSPACE_LAYER_ITEM *it = items; it; it = it->next)
        seen.push_back(std::string(it->szName) + "=" + it->szValue + "/" + std::to_string(it->type));
    // The list keeps the order of the text. SPACE and REFERENCE are no layers and carry type -1,
    // while FCACHE carries its layer type, 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"SPACE=/dev/md2/-1", "FCACHE=/dev/mapper/x:y/1", "REFERENCE=/-1"}));
    // The list belongs to the caller once parsing succeeds. Freeing it takes the address of the
    // head and clears it, so no stale pointer is left behind.
    virtual_space_layer_entry_free(&items);
    EXPECT_EQ(items, nullptr);

    SyslogCapture log;
    // An address that is never dereferenced serves as a marker. Starting from null could not show
    // whether a failing parse left the pointer alone or overwrote it with null.
    items = reinterpret_cast<VSPACE_LAYER_ITEM *>(0x1);
    // The first item is good and only the second lacks its colon, so the failure comes after one
    // item has already been read. The hash is optional here: a null holder gets as far as the bad
    // item.
    EXPECT_EQ(virtual_space_layer_entry_parse("SPACE:/dev/md2,garbage", nullptr, &items), -1);
    EXPECT_EQ(items, reinterpret_cast<VSPACE_LAYER_ITEM *>(0x1)) << "no list handed out on failure";
    EXPECT_TRUE(log.Contains("bad entry [garbage]"));

    // A holder that points to no hash is a parameter error, unlike leaving out the holder
    // altogether. The caller must allocate the hash before parsing into it.
    SzHash *none = nullptr;
    EXPECT_EQ(virtual_space_layer_entry_parse("SPACE:x", &none, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
}

TEST(LayerStatusFile, GetByKeyAndBySpacePath)
{
    WriteFile(kStatus,
              "a=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n"
              "b=\"SPACE:/dev/md2\"\n"
              "c=\"SPACE:/dev/md2,FCACHE:/dev/mapper/late,REFERENCE:/volume1\"\n");
    // One row per lookup: the query, the return value and what the hash must hold afterwards.
    // "/dev/md" is a prefix of two recorded paths and must find neither, so the whole SPACE value
    // has to match, not just its start.
    struct Case {
        VSPACE_LAYER_QUERY query;
        int ret;
        std::string uuid, space, fcache;
    } cases[] = {
        {{"a", nullptr}, 0, "a", "/dev/md3", "(none)"},
        {{"c", nullptr}, 0, "c", "/dev/md2", "/dev/mapper/late"},
        {{nullptr, "/dev/md2"}, 0, "b", "/dev/md2", "(none)"},  // the first line wins; no comma after SPACE
        {{nullptr, "/dev/md3"}, 0, "a", "/dev/md3", "(none)"},
        {{"zz", nullptr}, -1, "(none)", "(none)", "(none)"},
        {{nullptr, "/dev/md"}, -1, "(none)", "(none)", "(none)"},
    };
    for (const Case &c : cases) {
        // A fresh hash for each row keeps items of an earlier hit out of the next result; the
        // failing rows rely on this to show that nothing was filled in.
        Hash h;
        const std::string what =
            std::string(c.query.szKey ? c.query.szKey : "") + "|" + (c.query.szSpacePath ? c.query.szSpacePath : "");
        EXPECT_EQ(virtual_space_layer_get(kStatus, &c.query, &h.p, nullptr), c.ret) << what;
        if (c.ret != 0) {
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND) << what;
        }
        // The line has no UUID item. The lookup stores the line's key under that name, so a caller
        // who searched by space path learns which key to write back to.
        EXPECT_EQ(h.Get("UUID"), c.uuid) << what;
        EXPECT_EQ(h.Get("SPACE"), c.space) << what;
        EXPECT_EQ(h.Get("FCACHE"), c.fcache) << what;
    }
    const VSPACE_LAYER_QUERY q{"a", nullptr};
    // A missing file is reported like a missing key, so callers of this lookup need no separate
    // case for a box without layers. The hash and the list may both be null.
    EXPECT_EQ(virtual_space_layer_get("/tmp/missing.status", &q, nullptr, nullptr), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NOT_FOUND);
}

TEST(LayerStatusFile, SetWritesTheLineAndTheCopyAndRemovesItWithTheLastLayer)
{
    MakeDirs("/etc/space");
    WriteFile(kStatus, "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n");
    Hash h;
    h.Set("SPACE", "/dev/md2").Set("REFERENCE", "/volume1").Set("FCACHE", "/dev/mapper/c:0");
    ASSERT_EQ(virtual_space_layer_set("uuid-md2", h.p), 0);
    // The second write has the same key and must replace the line, not add another. HA was set
    // last but is written before FCACHE, and the line of the other space stays as it was.
    h.Set("HA", "/dev/drbd0");
    ASSERT_EQ(virtual_space_layer_set("uuid-md2", h.p), 0);
    const std::string want =
        "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n"
        "uuid-md2=\"SPACE:/dev/md2,HA:/dev/drbd0,FCACHE:/dev/mapper/c:0,REFERENCE:/volume1\"\n";
    EXPECT_EQ(ReadFile(kStatus).value_or(""), want);
    EXPECT_EQ(ReadFile(VSPACE_LAYER_CONF_FILE).value_or(""), want);

    // What a read gives back (with its UUID) and then without its layers.
    Hash back;
    const VSPACE_LAYER_QUERY q{nullptr, "/dev/md2"};
    ASSERT_EQ(virtual_space_layer_get(kStatus, &q, &back.p, nullptr), 0);
    EXPECT_EQ(back.Get("FCACHE"), "/dev/mapper/c:0");
    // With HA and FCACHE gone only SPACE, REFERENCE and UUID remain. None of them is a layer, so
    // the following write removes the line instead of storing one without layers.
    VLIBCSzHashRemoveKey(back.p, "HA");
    VLIBCSzHashRemoveKey(back.p, "FCACHE");
    ASSERT_EQ(virtual_space_layer_set(back.Get("UUID").c_str(), back.p), 0);
    const std::string left = "other=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume3\"\n";
    EXPECT_EQ(ReadFile(kStatus).value_or(""), left);
    EXPECT_EQ(ReadFile(VSPACE_LAYER_CONF_FILE).value_or(""), left);

    // Nothing to remove, even without a status file.
    unlink(kStatus);
    // The hash still has no layer, so there is nothing to record. The write succeeds and must not
    // leave an empty status file behind.
    EXPECT_EQ(virtual_space_layer_set("uuid-md2", back.p), 0);
    EXPECT_FALSE(Exists(kStatus));
}

TEST(LayerStatusFile, DeleteByKeyAndTheWholeFile)
{
    MakeDirs("/etc/space");
    EXPECT_EQ(virtual_space_layer_delete("nothing", 1), 0) << "no status file";
    WriteFile(kStatus, kTwoSpaces);
    ASSERT_EQ(virtual_space_layer_delete("uuid-md2", 1), 0);
    // Everything after the first newline, which is the second line without a newline of its own.
    // Deleting the first line must carry the rest over byte for byte and not add the newline.
    const std::string left = std::string(kTwoSpaces).substr(std::string(kTwoSpaces).find('\n') + 1);
    EXPECT_EQ(ReadFile(kStatus).value_or(""), left);
    EXPECT_EQ(ReadFile(VSPACE_LAYER_CONF_FILE).value_or(""), left);
    EXPECT_EQ(virtual_space_layer_delete("uuid-md2", 0), 0) << "a key without a line";
    // A null key means the whole file rather than one line, so a caller must not pass a key that
    // may be null when only one space is meant.
    ASSERT_EQ(virtual_space_layer_delete(nullptr, 0), 0);
    EXPECT_FALSE(Exists(kStatus));
}

TEST(LayerStatusFile, AFailingCopyIsNoFailure)
{
    // With the directory gone the copy cannot be made, yet both calls below return 0. A return of
    // 0 is therefore no proof that the copy exists.
    RemoveTree("/etc/space");  // cp cannot write the copy
    Hash h;
    h.Set("SPACE", "/dev/md2").Set("HA", "/dev/drbd0").Set("REFERENCE", "/volume1");
    EXPECT_EQ(virtual_space_layer_set("k", h.p), 0);
    EXPECT_EQ(virtual_space_layer_conf_save(), 0);
    EXPECT_FALSE(Exists(VSPACE_LAYER_CONF_FILE));
}

TEST(LayerStatusFile, AWriterGivesUpWhileAnotherProcessHoldsTheLock)
{
    // The time scale is written before the writer starts, because the writer goes through all its
    // lock attempts, 201 of them, before it gives up.
    WriteFile(vemo::platform::kTimeScaleFile, "1000\n");
    // The child takes the lock and returns without unlocking or closing fp, so the lock lasts
    // until the child is stopped. It is a shared lock: enough to keep a writer out while readers
    // can still join.
    BackgroundChild holder([] {
        FILE *fp = nullptr;
        return virtual_space_layer_lock(LOCK_SH, &fp);
    });
    // The writer may start only once the child has the lock; otherwise it could win the race and
    // the write below would succeed.
    ASSERT_TRUE(holder.Ready());
    SyslogCapture log;
    Hash h;
    h.Set("SPACE", "/dev/md2").Set("HA", "/dev/drbd0").Set("REFERENCE", "/volume1");
    EXPECT_EQ(virtual_space_layer_set("k", h.p), -1);
    EXPECT_FALSE(Exists(kStatus));
    int attempts = 0;
    for (const std::string &l : log.Lines())
        attempts += l.find("failed to lock /tmp/vspace_layer.lock") != std::string::npos;
    // A refused attempt logs one line and the comparison adds 1 for each match, so the sum is the
    // number of tries. Changing the retry limit changes this number.
    EXPECT_EQ(attempts, 201);

    // A shared holder still lets readers in.
    WriteFile(kStatus, kTwoSpaces);
    Hash r;
    const VSPACE_LAYER_QUERY q{"uuid-md2", nullptr};
    EXPECT_EQ(virtual_space_layer_get(kStatus, &q, &r.p, nullptr), 0);
    holder.Stop();
    // The same write goes through once the holder is gone, which shows that the lock alone caused
    // the earlier failure.
    EXPECT_EQ(virtual_space_layer_set("k", h.p), 0);
}

// Runs one round for each way of planting something at a name. The reading calls come first, while
// the planted status file is in place, and then one write has to put regular files at all three
// names without touching what the planted entries lead to.
TEST(LayerStatusFile, WhatOthersPlantAtItsNamesIsNeitherBelievedNorWrittenThrough)
{
    MakeDirs("/etc/space");
    const char *kVictim = "/tmp/victim";
    const std::string planted = "planted=\"SPACE:/dev/md2,HA:/dev/drbd9,REFERENCE:/volume1\"\n";
    for (const Plant &plant : Plants()) {
        SCOPED_TRACE(plant.what);
        // All three names are cleared first, since the round before ended with a successful write
        // that left its own files there.
        for (const char *name : {kStatus, VSPACE_LAYER_LOCK_FILE}) RemoveTree(name);
        RemoveTree(VSPACE_LAYER_CONF_FILE);
        WriteFile(kVictim, "root:secret\n", 0644);

        // A planted status file holds no layer of any space.
        ASSERT_TRUE(plant.make(kStatus, kVictim, planted));
        // The record has the path of the planted line. If that line were believed, the top device
        // would become /dev/drbd9 instead of staying empty.
        SPACE_INFO space = Space("/dev/md2", "/volume1");
        EXPECT_EQ(virtual_space_info_check(&space), 0);
        EXPECT_STREQ(space.szTopDevice, "");
        Hash got;
        const VSPACE_LAYER_QUERY bySpace{nullptr, "/dev/md2"}, byKey{"planted", nullptr};
        EXPECT_EQ(virtual_space_layer_get(kStatus, &bySpace, &got.p, nullptr), -1);
        EXPECT_EQ(virtual_space_layer_get(kStatus, &byKey, &got.p, nullptr), -1);
        // The planted key is asked for by name, yet the result is the same 0 as with no status
        // file at all, and the save after it makes no copy.
        EXPECT_EQ(virtual_space_layer_delete("planted", 1), 0);
        EXPECT_EQ(virtual_space_layer_conf_save(), 0);
        EXPECT_FALSE(Exists(VSPACE_LAYER_CONF_FILE));

        // The first write replaces it; the copy in /etc/space is root's text.
        RemoveTree(VSPACE_LAYER_LOCK_FILE);
        ASSERT_TRUE(plant.make(VSPACE_LAYER_LOCK_FILE, kVictim, "planted\n"));
        Hash h;
        h.Set("SPACE", "/dev/md3").Set("FCACHE", "/dev/mapper/c").Set("REFERENCE", "/volume3");
        ASSERT_EQ(virtual_space_layer_set("mine", h.p), 0);
        // Only the new line is expected. The planted line must not be carried over when the file
        // is rewritten, as lines of other spaces normally are.
        const std::string want = "mine=\"SPACE:/dev/md3,FCACHE:/dev/mapper/c,REFERENCE:/volume3\"\n";
        EXPECT_EQ(ReadFile(kStatus).value_or(""), want);
        EXPECT_EQ(ReadFile(VSPACE_LAYER_CONF_FILE).value_or(""), want);
        for (const char *name : {kStatus, VSPACE_LAYER_LOCK_FILE, VSPACE_LAYER_CONF_FILE}) {
            struct stat st;
            // lstat looks at the name itself, where stat would follow a link and judge its target.
            // The link count of 1 rules out a hard link to the victim file, and the mask 022 rules
            // out write access for group and others. The owner check needs the test to run as
            // root.
            ASSERT_EQ(lstat(name, &st), 0) << name;
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 && !(st.st_mode & 022)) << name;
        }
        EXPECT_EQ(ReadFile(kVictim).value_or(""), "root:secret\n");
        // Opening a dangling link for writing would create the file it points to, so such a file
        // would show that a write went through the link.
        EXPECT_FALSE(Exists(DanglingTarget(kStatus)));
        EXPECT_FALSE(Exists(DanglingTarget(VSPACE_LAYER_LOCK_FILE)));
    }
    FILE *fp = nullptr;
    // The loop left a regular lock file, which must still be usable. Unlocking takes the address
    // of the holder and clears it, so a second unlock finds nothing to release.
    ASSERT_EQ(virtual_space_layer_lock(LOCK_EX, &fp), 0);
    virtual_space_layer_unlock(&fp);
    EXPECT_EQ(fp, nullptr);
    virtual_space_layer_unlock(&fp);  // an empty holder is a no-op
}

TEST(LayerStatusFile, LayerDeviceLookups)
{
    struct Case {
        int type;
        const char *reference, *space;
        int ret, code;
        std::string device;
    };
    // A line that does not parse ends the search.
    WriteFile(kStatus, std::string("broken=\"SPACE:/dev/md9,junk\"\n") + kTwoSpaces);
    {
        // The broken line comes before the line that matches /volume1. The error is a failed step
        // and not "not found", so a caller can tell an unreadable file from a layer that is
        // absent.
        char buf[128] = "";
        const VSPACE_LAYER_PATH_QUERY q{"/volume1", nullptr};
        EXPECT_EQ(virtual_space_layer_path_get(VSPACE_LAYER_HA, &q, buf, sizeof buf), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_STEP_FAILED);
    }

    // The text of the two spaces ends without a newline, so the added line has to start with one
    // or it would run into the second line.
    WriteFile(kStatus, std::string(kTwoSpaces) + "\nlater=\"SPACE:/dev/md5,HA:/dev/drbd9,REFERENCE:/volume1\"\n");
    // The codes tell the misses apart: NOT_FOUND when the line is there but lacks the layer,
    // NO_DEVICE when no line has the reference, BAD_PARAMETER for an unknown type or a query with
    // neither field set.
    Case more[] = {
        {VSPACE_LAYER_HA, "/volume1", nullptr, 0, 0, "/dev/drbd0"},
        {VSPACE_LAYER_FCACHE, nullptr, "/dev/md2", 0, 0, "/dev/mapper/cachedev_0"},
        // The first line of /volume1 has no origin; the later line is not read.
        {VSPACE_LAYER_SNAPSHOT_ORG, "/volume1", nullptr, -1, VLIBERR_NOT_FOUND, ""},
        // The reference wins over the space path when both are given.
        {VSPACE_LAYER_SNAPSHOT_ORG, "/volume2", "/dev/md2", 0, 0, "/dev/mapper/vol1-origin"},
        {VSPACE_LAYER_HA, "/volume9", nullptr, -1, VLIBERR_NO_DEVICE, ""},
        {8, "/volume1", nullptr, -1, VLIBERR_BAD_PARAMETER, ""},
        {VSPACE_LAYER_HA, nullptr, nullptr, -1, VLIBERR_BAD_PARAMETER, ""},
    };
    for (const Case &c : more) {
        char buf[128] = "";
        const VSPACE_LAYER_PATH_QUERY q{c.reference, c.space};
        const std::string what = std::to_string(c.type) + " " + (c.reference ? c.reference : "-");
        EXPECT_EQ(virtual_space_layer_path_get(c.type, &q, buf, sizeof buf), c.ret) << what;
        if (c.ret == 0) {
            EXPECT_EQ(buf, c.device) << what;
        } else {
            EXPECT_EQ(VLIBCErrorStateCode(), c.code) << what;
        }
    }

    // The space of a layer device: the last line without its newline keeps
    // its last character; a line that does not parse is skipped.
    WriteFile(kStatus, std::string("broken=\"SPACE:/dev/md9,junk\"\n") + kTwoSpaces);
    // The value may be any item of a line, REFERENCE and SPACE included. "/dev/mapper/vol1-origi"
    // is one character short and must miss, so whole values are compared; /dev/md9 stands only on
    // the broken line and is not found.
    struct Owner {
        const char *value;
        int ret;
        std::string space;
    } owners[] = {
        {"/dev/mapper/vol1-origin", 0, "/dev/vg1/volume_1"},
        {"/volume2", 0, "/dev/vg1/volume_1"},
        {"/dev/drbd0", 0, "/dev/md2"},
        {"/dev/md2", 0, "/dev/md2"},
        {"/dev/mapper/vol1-origi", -1, ""},
        {"/dev/md9", -1, ""},
    };
    for (const Owner &o : owners) {
        char buf[128] = "";
        EXPECT_EQ(virtual_space_layer_spacepath_get(o.value, buf, sizeof buf), o.ret) << o.value;
        EXPECT_EQ(buf, o.space) << o.value;
        if (o.ret != 0) {
            EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_NO_DEVICE) << o.value;
        }
    }
    // The answer "/dev/vg1/volume_1" needs 17 characters and the terminating zero, so 8 bytes are
    // too few. The call has to fail rather than hand out a shortened device path.
    char small[8];
    EXPECT_EQ(virtual_space_layer_spacepath_get("/dev/mapper/vol1-origin", small, sizeof small), -1);

    unlink(kStatus);
    char buf[128];
    // A missing file is a system error here, whereas virtual_space_layer_get reports it as not
    // found. Callers that treat both alike must check for both codes.
    EXPECT_EQ(virtual_space_layer_spacepath_get("/dev/drbd0", buf, sizeof buf), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SYSCALL);
}

TEST(LayerStatusFile, SpaceRecordLayersAndMask)
{
    WriteFile(kStatus, kTwoSpaces);
    struct Case {
        const char *path;
        std::string top, origin;
        int mask;
    } cases[] = {
        {"/dev/md2", "/dev/mapper/cachedev_0", "", VSPACE_LAYER_HA | VSPACE_LAYER_FCACHE},
        {"/dev/vg1/volume_1", "/dev/mapper/vol1-origin", "/dev/mapper/vol1-origin", VSPACE_LAYER_SNAPSHOT_ORG},
        {"/dev/md4", "", "", 0},
    };
    for (const Case &c : cases) {
        // The reference is /volume1 for all rows, although the second space is recorded with
        // /volume2 and the third not at all. The expected values thus hold only if the line is
        // found by the space path.
        SPACE_INFO s = Space(c.path, "/volume1");
        // The old text must be overwritten even when the space has no line, as for /dev/md4, or a
        // record used twice would go on showing devices that are gone.
        snprintf(s.szTopDevice, sizeof s.szTopDevice, "stale");
        snprintf(s.szSnapOrgDevice, sizeof s.szSnapOrgDevice, "stale");
        EXPECT_EQ(virtual_space_info_check(&s), 0) << c.path;
        EXPECT_EQ(s.szTopDevice, c.top) << c.path;
        EXPECT_EQ(s.szSnapOrgDevice, c.origin) << c.path;
        int mask = -1;
        EXPECT_EQ(virtual_space_layer_num_get(&s, &mask), 0) << c.path;
        EXPECT_EQ(mask, c.mask) << c.path;
    }
    EXPECT_EQ(virtual_space_info_check(nullptr), 0);

    // An empty item is no layer.
    WriteFile(kStatus, "k=\"SPACE:/dev/md2,HA:,FCACHE:/dev/mapper/c,REFERENCE:/volume1\"\n");
    SPACE_INFO s = Space("/dev/md2", "/volume1");
    int mask = -1;
    // The mask starts at -1, so a call that returned 0 without storing a mask would be noticed. HA
    // is named on the line but has no device, so only the FCACHE bit is set.
    EXPECT_EQ(virtual_space_layer_num_get(&s, &mask), 0);
    EXPECT_EQ(mask, VSPACE_LAYER_FCACHE);
}

TEST(LayerTable, RowsAndDevicesBeneath)
{
    // The box's rows: bottom up, with their item names.
    struct Row {
        int type;
        const char *name;
    } rows[] = {{VSPACE_LAYER_HA, "HA"}, {VSPACE_LAYER_SNAPSHOT_ORG, "SNAPSHOT_ORG"}, {VSPACE_LAYER_FCACHE, "FCACHE"}};
    ASSERT_EQ(vemo::vspace::RowCount(), 3);
    // The names the lookups by name read are those of the driver rows.
    ASSERT_EQ(vemo::vspace::NameCount(), 3);
    // The position in the table matters as well as the content: the rows are the stacking order
    // that the lookups for the device beneath and the top device depend on.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(vemo::vspace::Rows()[i].type, rows[i].type);
        EXPECT_STREQ(virtual_space_impl_name_get(rows[i].type), rows[i].name);
        EXPECT_EQ(vemo::vspace::Names()[i].type, rows[i].type);
        EXPECT_STREQ(vemo::vspace::Names()[i].szName, rows[i].name);
    }
    SyslogCapture log;
    EXPECT_EQ(virtual_space_impl_find(3), nullptr);
    EXPECT_TRUE(log.Contains("Not found implementation of 3"));
    EXPECT_EQ(virtual_space_impl_conf_get(VSPACE_LAYER_HA), nullptr);
    int conf = 0;
    // The return value tells who owns the configuration afterwards: null when the row took it, the
    // same pointer when the caller still has to release it. Only the address of conf matters here.
    EXPECT_EQ(virtual_space_impl_conf_free(VSPACE_LAYER_HA, &conf), nullptr) << "the row's ConfFree took it";
    EXPECT_EQ(virtual_space_impl_conf_free(VSPACE_LAYER_HA, nullptr), nullptr);
    EXPECT_EQ(virtual_space_impl_resize_supported(0), 1);
    // The answer is yes only when no layer in the mask blocks it: HA with SNAPSHOT_ORG passes,
    // while FCACHE turns it to no, alone or with HA. An empty mask has nothing to block it and
    // passes.
    EXPECT_EQ(virtual_space_impl_resize_supported(VSPACE_LAYER_HA | VSPACE_LAYER_SNAPSHOT_ORG), 1);
    EXPECT_EQ(virtual_space_impl_resize_supported(VSPACE_LAYER_FCACHE), 0);
    EXPECT_EQ(virtual_space_impl_resize_supported(VSPACE_LAYER_HA | VSPACE_LAYER_FCACHE), 0);
    {
        // A row without ConfFree leaves the configuration to the caller.
        const VSPACE_LAYER_IMPL bare[] = {{VSPACE_LAYER_HA, "HA", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
                                          {}};
        vemo::vspace::ReplaceRows(bare);
        EXPECT_EQ(virtual_space_impl_conf_free(VSPACE_LAYER_HA, &conf), &conf) << "no ConfFree: still the caller's";
        EXPECT_EQ(vemo::vspace::NameCount(), 1) << "the names follow the rows replaced";
        // The replaced table is used in place and not copied, so the box's own rows have to come
        // back before the local array goes out of scope.
        vemo::vspace::ReplaceRows(nullptr);
        EXPECT_EQ(vemo::vspace::NameOf(VSPACE_LAYER_FCACHE), vemo::vspace::Names() + 2);
    }

    Hash h;
    h.Set("SPACE", "/dev/md2").Set("HA", "/dev/drbd0").Set("SNAPSHOT_ORG", "").Set("FCACHE", "/dev/mapper/c");
    struct Under {
        int type;
        std::string want;
    } unders[] = {
        {VSPACE_LAYER_FCACHE, "/dev/drbd0"},  // the empty origin item is skipped
        {VSPACE_LAYER_SNAPSHOT_ORG, "/dev/drbd0"},
        {VSPACE_LAYER_HA, "/dev/md2"},
    };
    // The search goes down from the given type to the nearest layer that has a device. From FCACHE
    // it passes the empty SNAPSHOT_ORG and stops at HA; from HA no layer is left and the SPACE
    // device is the answer.
    for (const Under &u : unders) {
        char buf[128] = "";
        EXPECT_EQ(virtual_space_impl_under_path_get(u.type, h.p, buf, sizeof buf), 0);
        EXPECT_EQ(buf, u.want) << u.type;
    }
    char buf[128] = "";
    EXPECT_EQ(virtual_space_impl_top_path_get(h.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/mapper/c");
    EXPECT_EQ(virtual_space_impl_path_get(h.p, VSPACE_LAYER_HA, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/dev/drbd0");
    EXPECT_EQ(virtual_space_impl_path_get(h.p, 3, buf, sizeof buf), -1);

    Hash bare;
    bare.Set("REFERENCE", "/volume1");
    EXPECT_EQ(virtual_space_impl_under_path_get(VSPACE_LAYER_HA, bare.p, buf, sizeof buf), -1);
    // With neither a layer nor SPACE the top lookup still returns 0 and leaves the buffer alone. A
    // caller must therefore fill the buffer beforehand, or it reads whatever was in it.
    snprintf(buf, sizeof buf, "untouched");
    EXPECT_EQ(virtual_space_impl_top_path_get(bare.p, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "untouched");
}
