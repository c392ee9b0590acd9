// The space meta file written and read back, and the space-building files
// of running builds.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_space.h"
#include "vlibc_error.h"

using namespace vemo::test;
using namespace space_fixtures;

namespace {

// A new node with the three texts, each cut to the size of its field. Callers pass it straight to
// space_meta_push and later free only the list.
SPACE_META *Meta(const std::string &name, const std::string &desc, const std::string &reuse)
{
    SPACE_META *m = space_meta_alloc();
    snprintf(m->szName, sizeof m->szName, "%s", name.c_str());
    snprintf(m->szDescription, sizeof m->szDescription, "%s", desc.c_str());
    snprintf(m->szReuseSpaceId, sizeof m->szReuseSpaceId, "%s", reuse.c_str());
    return m;
}

// Each entry as name|description|reuse id. An empty field keeps its bar, so an entry without a
// reuse id ends in "|".
std::vector<std::string> Lines(const SPACE_META *list)
{
    std::vector<std::string> out;
    for (; list; list = list->next)
        out.push_back(std::string(list->szName) + "|" + list->szDescription + "|" + list->szReuseSpaceId);
    return out;
}

// Reads the meta file anew on each call and frees what it got. The result of space_meta_enum is
// ignored, so a failed read looks the same as no match: an empty vector.
std::vector<std::string> Names(const SPACE_META_FILTER *filter)
{
    SPACE_META *list = nullptr;
    space_meta_enum(filter, &list);
    std::vector<std::string> out;
    for (SPACE_META *m = list; m; m = m->next) out.emplace_back(m->szName);
    space_meta_free(list);
    return out;
}

// The pid of a process that is surely gone. Without waitpid the child would stay a zombie and its
// pid would still count as existing. _exit keeps the child from running exit handlers and flushing
// output buffers it shares with the test.
pid_t DeadPid()
{
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The pid in the name stands for the running build. It decides whether space_build_file_get reads
// the file or removes it.
std::string BuildFile(pid_t pid, int num)
{
    return "/tmp/space/space_building_" + std::to_string(pid) + "_" + std::to_string(num);
}

std::vector<std::string> Paths(const SPACE_BUILD_FILE_OBJECT *list)
{
    std::vector<std::string> out;
    for (; list; list = list->next) out.emplace_back(list->szPath);
    return out;
}

}  // namespace

TEST(SpaceMeta, RoundTripKeepsQuotesAndFlattensLineBreaks)
{
    EXPECT_EQ(space_meta_enum(nullptr, nullptr), 0);  // no file yet
    MakeDirs("/tmp/space");
    SPACE_META *list = nullptr;
    ASSERT_EQ(space_meta_push(&list, Meta("/dev/md2", "my \"best\" volume", "R1")), 0);
    ASSERT_EQ(space_meta_push(&list, Meta("/dev/vg1/KEY1", "two\nlines", "R2")), 0);
    // Written with its line breaks, this text would put [evil] and desc=bad on lines of their own,
    // where they could pass for a section and a key. Each break becomes one space, so "\r desc"
    // comes back with two spaces.
    ASSERT_EQ(space_meta_push(&list, Meta("/dev/md3", "x\r[evil]\r desc=bad", "")), 0);
    ASSERT_EQ(space_meta_dump2file(list), 0);
    space_meta_free(list);
    const std::string text = ReadFile(SPACE_META_FILE).value();
    // Everything before the second section, compared byte for byte. The inner quotes are written
    // without escapes, so only the outermost pair may be taken off when the value is read back.
    EXPECT_EQ(text.substr(0, text.find("[/dev/vg1")),
              "[/dev/md2]\n\t desc=\"my \"best\" volume\"\n\t reuse_space_id=\"R1\"\n");

    list = nullptr;
    // Returns the number of entries, and the list keeps the order in which they were pushed.
    EXPECT_EQ(space_meta_enum(nullptr, &list), 3);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"/dev/md2|my \"best\" volume|R1", "/dev/vg1/KEY1|two lines|R2",
                                                     "/dev/md3|x [evil]  desc=bad|"}));

    SPACE_META *found = nullptr;
    SPACE_META_FILTER byReuse{nullptr, "R2", nullptr};
    EXPECT_EQ(space_meta_search(&byReuse, list, &found), 1);
    EXPECT_STREQ(found->szName, "/dev/vg1/KEY1");
    // All set fields must match the same entry. /dev/md2 exists and R2 exists, but /dev/md2 has
    // R1, so nothing is found.
    SPACE_META_FILTER both{"/dev/md2", "R2", nullptr};
    EXPECT_EQ(space_meta_search(&both, list, &found), 0);
    // A null filter is an error for the search, though space_meta_enum takes it as "every entry".
    // Since 0 also means no match, only the error code tells the two apart.
    EXPECT_EQ(space_meta_search(nullptr, list, &found), 0);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    space_meta_free(list);

    struct Case {
        // The fields are name, reuse id and description, in that order. An empty string filters no
        // more than null does: the fourth case gets all three entries. Descriptions are compared
        // as stored, so "two lines" matches the entry that was pushed with a line break.
        SPACE_META_FILTER filter;
        std::vector<std::string> want;
    } cases[] = {
        {{"/dev/md2", nullptr, nullptr}, {"/dev/md2"}},
        {{nullptr, "R1", nullptr}, {"/dev/md2"}},
        {{nullptr, nullptr, "two lines"}, {"/dev/vg1/KEY1"}},
        {{nullptr, "", ""}, {"/dev/md2", "/dev/vg1/KEY1", "/dev/md3"}},
        {{"/dev/md2", nullptr, "other"}, {}},
    };
    for (const Case &c : cases) EXPECT_EQ(Names(&c.filter), c.want);

    list = nullptr;
    // Success is 0 here, not a count, and the list holds just the named entry.
    EXPECT_EQ(space_meta_get("/dev/md2", &list), 0);
    EXPECT_EQ(Lines(list), std::vector<std::string>{"/dev/md2|my \"best\" volume|R1"});
    space_meta_free(list);
    list = nullptr;
    EXPECT_EQ(space_meta_get("/dev/md9", &list), -1);
    // An unknown name and a null name both return -1; the error code tells which it was.
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_SECTION);
    EXPECT_EQ(space_meta_get(nullptr, &list), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);

    // An empty list still rewrites the file, to nothing. Leaving the file alone would keep the old
    // entries.
    ASSERT_EQ(space_meta_dump2file(nullptr), 0);
    EXPECT_EQ(ReadFile(SPACE_META_FILE).value(), "");
}

TEST(SpaceBuildFiles, ReadsLiveBuildsAndRemovesDeadOnes)
{
    SPACE_BUILD_FILE_OBJECT *list = nullptr;
    EXPECT_EQ(space_build_file_get(&list), 0);  // no /tmp/space
    EXPECT_EQ(list, nullptr);

    // The test's own pid serves as the live build, since it exists for as long as the test runs.
    const pid_t self = getpid(), dead = DeadPid();
    // The values try the edges of the format: a device item with a space inside, an empty item
    // between two commas, and a last key that no field takes, which must not fail the read.
    WriteFile(BuildFile(self, 7),
              "pid=" + std::to_string(self) +
                  "\npath=/volume3\nspace_type=1\ndevice_type=2\nstep=1\nbuild_task=3\nis_add_spare=1\n"
                  "pool_path=/dev/vg1\nbuilding_devices=/dev/md3 /dev/md4,/dev/md5\ndisks=sdb,,sdc\nraid_level=4\n"
                  "reuse_space_id=R9\ntarget_space_path=/volume1\nother=1\n");
    WriteFile(BuildFile(dead, 1), "path=/volume8\n");
    // Names that do not fit wholly are neither read nor removed.
    const std::vector<std::string> skipped = {"/tmp/space/space_building_0_1",
                                              "/tmp/space/space_building_" + std::to_string(self) + "_1.tmp",
                                              "/tmp/space/space_building_" + std::to_string(self),
                                              "/tmp/space/space_building_x" + std::to_string(dead) + "_1"};
    for (const std::string &s : skipped) WriteFile(s, "path=/volume9\n");

    // Here 0 means success, however many builds were found.
    ASSERT_EQ(space_build_file_get(&list), 0);
    ASSERT_NE(list, nullptr);
    // One node only: neither the dead build nor any of the skipped names has added an entry.
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(list->pid, self);
    EXPECT_EQ(list->fileNum, 7);
    EXPECT_EQ(list->spaceType, 1);
    EXPECT_EQ(list->deviceType, 2);
    EXPECT_EQ(list->step, 1);
    EXPECT_EQ(list->buildTask, 3);
    EXPECT_EQ(list->addSpare, 1);
    EXPECT_EQ(list->raidLevel, 4);
    EXPECT_STREQ(list->szPath, "/volume3");
    EXPECT_STREQ(list->szPoolPath, "/dev/vg1");
    EXPECT_STREQ(list->szReuseSpaceId, "R9");
    EXPECT_STREQ(list->szTargetSpacePath, "/volume1");
    // Only commas part the items, so "/dev/md3 /dev/md4" stays one item. In the disks below, the
    // empty item between the two commas is left out.
    EXPECT_EQ(Items(list->pBuildingDevices), (std::vector<std::string>{"/dev/md3 /dev/md4", "/dev/md5"}));
    EXPECT_EQ(Items(list->pDisks), (std::vector<std::string>{"sdb", "sdc"}));
    space_build_file_object_free(list);
    // Reading has this side effect: a file whose process is gone is deleted along the way.
    EXPECT_FALSE(Exists(BuildFile(dead, 1)));
    for (const std::string &s : skipped) EXPECT_TRUE(Exists(s)) << s;

    // The caller's pointer must be null on entry. A list that already holds a node is refused with
    // -1 and remains the caller's to free.
    SPACE_BUILD_FILE_OBJECT *busy = space_build_file_object_alloc();
    EXPECT_EQ(space_build_file_get(&busy), -1);
    space_build_file_object_free(busy);
    EXPECT_EQ(space_build_file_get(nullptr), -1);
}

// /tmp/space is a name anyone may take before root makes the folder: what
// a user put there is no build of root's, and nothing in it is removed.
TEST(SpaceBuildFiles, AFolderNotRootsOwnHoldsNoBuilds)
{
    const pid_t self = getpid(), dead = DeadPid();
    // In a folder that is accepted, the live file would be read and the gone file removed.
    // Planting both shows that neither happens.
    const std::string live = "space_building_" + std::to_string(self) + "_1";
    const std::string gone = "space_building_" + std::to_string(dead) + "_1";
    struct Case {
        const char *what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"the user's own folder",
         [&] {
             // The function reports through its return value: 1 as soon as a step fails, 0 once
             // both files are written.
             ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid,
                                 [&] {
                                     // With 0755 only the owner can write, so it is the owner and
                                     // not the mode that rules this folder out.
                                     if (mkdir("/tmp/space", 0755) != 0) return 1;
                                     for (const std::string &name : {live, gone}) {
                                         const int fd =
                                             open(("/tmp/space/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                                         // "path=/volume1" and the line break make 13 + 1 = 14
                                         // bytes; a shorter write counts as a failure.
                                         if (fd < 0 || write(fd, "path=/volume1\n", 14) != 14) return 1;
                                         close(fd);
                                     }
                                     return 0;
                                 }),
                       0);
         }},
        {"root's folder that others may write",
         [&] {
             MakeDirs("/tmp/space", 0777);
             // A mode given at creation is masked by the umask, so chmod makes sure that others
             // really can write.
             ASSERT_EQ(chmod("/tmp/space", 0777), 0);
             WriteFile("/tmp/space/" + live, "path=/volume1\n");
             WriteFile("/tmp/space/" + gone, "path=/volume1\n");
         }},
        {"the user's link to a folder of root's builds",
         [&] {
             WriteFile("/run/builds/" + live, "path=/volume1\n");
             WriteFile("/run/builds/" + gone, "path=/volume1\n");
             // The files behind the link are ordinary builds. What sets this case apart is that
             // the other user made the name /tmp/space.
             ASSERT_EQ(RunAsUser(kOtherUid, kOtherGid, [] { return symlink("/run/builds", "/tmp/space"); }), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // mkdir and symlink both fail on a name that is taken, so each case has to start without
        // the folder.
        RemoveTree("/tmp/space");
        RemoveTree("/run/builds");
        c.plant();
        SPACE_BUILD_FILE_OBJECT *list = nullptr;
        // A refused folder counts as one without builds, not as an error.
        EXPECT_EQ(space_build_file_get(&list), 0);
        EXPECT_EQ(list, nullptr);
        space_build_file_object_free(list);
        // For the link this looks through to /run/builds, so it also shows that nothing was
        // removed behind the link.
        EXPECT_TRUE(Exists("/tmp/space/" + gone));
    }
    RemoveTree("/tmp/space");
}

TEST(SpaceBuildFiles, UnreadableFileOfALiveBuildFailsTheWholeRead)
{
    const pid_t self = getpid();
    WriteFile(BuildFile(self, 1), "path=/volume1\n");
    // A directory under a fitting name and a live pid: reading it as a file fails even for root,
    // whom file permissions would not stop.
    MakeDirs(BuildFile(self, 2));
    SPACE_BUILD_FILE_OBJECT *list = nullptr;
    EXPECT_EQ(space_build_file_get(&list), -1);
    // The first build is readable, but a partial list is not handed out.
    EXPECT_EQ(list, nullptr);

    // A directory named for a build that is gone is not removed.
    RemoveTree(BuildFile(self, 2));
    const pid_t dead = DeadPid();
    MakeDirs(BuildFile(dead, 2));
    // The first file is still there and is read this time, so the list has a node to free at the
    // end.
    EXPECT_EQ(space_build_file_get(&list), 0);
    EXPECT_TRUE(Exists(BuildFile(dead, 2)));
    space_build_file_object_free(list);
}

TEST(SpaceBuildFiles, FirstFileLeadsTheOthersFollowFromTheLast)
{
    const pid_t self = getpid();
    // One digit each, so that the last character of a file name is enough to rebuild its path
    // below.
    for (int i = 1; i <= 3; ++i) WriteFile(BuildFile(self, i), "path=/volume" + std::to_string(i) + "\n");
    // The directory's own order, whatever the file system gives.
    std::vector<std::string> order;
    DIR *dir = opendir("/tmp/space");
    ASSERT_NE(dir, nullptr);
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        // Skips "." and ".." and whatever else is there. A name ending in _2 becomes "/volume2",
        // the path that was written into that file.
        if (name.rfind("space_building_", 0) == 0) order.push_back("/volume" + name.substr(name.size() - 1));
    }
    closedir(dir);
    // Guards order[0] to order[2] below.
    ASSERT_EQ(order.size(), 3u);

    SPACE_BUILD_FILE_OBJECT *list = nullptr;
    ASSERT_EQ(space_build_file_get(&list), 0);
    // The first build stays at the head and each later one goes in right behind it. For files met
    // as 1, 2, 3 the list grows as 1, then 1 2, then 1 3 2.
    EXPECT_EQ(Paths(list), (std::vector<std::string>{order[0], order[2], order[1]}));
    space_build_file_object_free(list);
}
