// Names of spaces: unused VG paths, LV names of a pool and its meta area
// (fixture files at the box's paths), and the removal of one record.
#include <endian.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "space_fixtures.h"
#include "testkit.h"
#include "vemo_pool_meta.h"
#include "vemo_space_names.h"
#include "vlibc_error.h"

using space_fixtures::Items;
using space_fixtures::Space;
using vemo::test::WriteFile;

namespace {

using Names = std::vector<std::string>;

std::string BE(uint32_t v)
{
    const uint32_t w = htobe32(v);
    return std::string(reinterpret_cast<const char *>(&w), 4);
}

std::string Field(const std::string &text, size_t width = 1024)
{
    std::string f = text;
    f.resize(width, '\0');
    return f;
}

void MetaArea(const std::vector<std::pair<std::string, std::string>> &records)
{
    std::string a = Field("VEMOTRIX_POOL_META_SUPER_BLOCK", 64) + BE(1) + BE(static_cast<uint32_t>(records.size()));
    for (const auto &[k, v] : records) a += Field(k) + Field(v);
    WriteFile("/dev/vg1/vemo_vg_reserved_area", a);
}

}  // namespace

TEST(SpaceNames, VgPathsSkipDeviceNodes)
{
    WriteFile("/dev/vg1", "");
    WriteFile("/dev/mapper/vg2-x", "");
    SzList *list = VLIBCSzListAlloc(512);
    EXPECT_EQ(space_vg_path_unused_get(1, 2, &list), 0);
    EXPECT_EQ(Items(list), (Names{"/dev/vg3", "/dev/vg4"}));
    EXPECT_EQ(space_vg_path_unused_get(1000, 1, &list), 0);
    EXPECT_EQ(Items(list), (Names{"/dev/vg3", "/dev/vg4", "/dev/vg1000"}));
    VLIBCSzListFree(list);
    EXPECT_EQ(space_vg_path_unused_get(1, 1, nullptr), -1);
}

TEST(SpaceNames, LvNamesToPathsAndBack)
{
    MetaArea({{"iscsi_4", "/iscsi/lun-a"}});
    VEMO_BLOCK *block = space_block_alloc();
    strcpy(block->szSpacePath, "/volume7");
    block->spaceType = SPACE_TYPE_VOLUME;
    const struct {
        const char *name;
        VEMO_BLOCK *block;
        int rc;
        const char *path;
        int type;
    } cases[] = {
        {"volume_3", nullptr, 0, "/volume3", 1},
        {"iscsi_4", nullptr, 0, "/iscsi/lun-a", 2},
        {"iscsi_5", nullptr, 0, "", 2},
        {"lv", block, 0, "/volume7", 1},
        {"lv", nullptr, -1, "keep", -5},
        {"vemo_vg_reserved_area", nullptr, 0, "keep", -5},
        {"swap", nullptr, -1, "keep", -5},
    };
    for (const auto &c : cases) {
        SPACE_LV_NAME_TO_PATH_REQ req{c.block, c.name, "/dev/vg1"};
        char buf[64] = "keep";
        int type = -5;
        EXPECT_EQ(space_pool_lv_name_to_path(&req, buf, sizeof buf, &type), c.rc) << c.name;
        EXPECT_STREQ(buf, c.path) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    space_block_free(block);

}

TEST(SpaceNames, SplitFromList)
{
    SPACE_INFO *a = Space(1, 2, "/dev/md2", "/volume1");
    SPACE_INFO *b = Space(1, 2, "/dev/md3", "/volume2");
    SPACE_INFO *c = Space(1, 2, "/dev/md4", "/volume3");
    SPACE_INFO *stranger = Space(1, 2, "/dev/md3", "/volume2");
    SPACE_INFO *list = nullptr;
    for (SPACE_INFO *s : {a, b, c}) space_info_push(&list, s);

    EXPECT_EQ(space_split_from_list(stranger, &list), nullptr) << "equal but not the same record";
    EXPECT_EQ(list, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(space_split_from_list(b, &list), b);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(space_split_from_list(a, &list), a);
    EXPECT_EQ(list, c);
    EXPECT_EQ(space_split_from_list(nullptr, &list), nullptr);
    EXPECT_EQ(space_split_from_list(c, nullptr), nullptr);
    for (SPACE_INFO *s : {a, b, c, stranger}) space_info_free(s);
}
