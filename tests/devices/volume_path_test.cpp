// Volume roots and numbers of paths.
#include <string.h>

#include "testkit.h"
#include "vemo_volume.h"
#include "vlibc_error.h"

// Runs tables of paths through the two volume parsers and checks the root, number and kind they
// report. Their return values differ: the root parser gives 0 or -1, the number parser 1, 0 or -1.
// They also draw the line differently, since a snapshot path such as /volume2.snap_3 has a root,
// while /volume1.snap_2 yields no number.
TEST(VolumePathParse, RootsAndKinds)
{
    const struct {
        const char *path;
        const char *root;  // nullptr: not on a volume
        int type;
    } cases[] = {
        {"/volume2.snap_3/share/dir", "/volume2.snap_3", VOLUME_TYPE_INTERNAL},
        {"/volume2.snap_3", "/volume2.snap_3", VOLUME_TYPE_INTERNAL},
        {"/volume2/share", "/volume2", VOLUME_TYPE_INTERNAL},
        {"/volume12", "/volume12", VOLUME_TYPE_INTERNAL},
        {"/volumeX1", "/volumeX1", VOLUME_TYPE_INTERNAL_X},
        {"/volumeX1/a/b", "/volumeX1", VOLUME_TYPE_INTERNAL_X},
        {"/volumeUSB2/usbshare2-1/a", "/volumeUSB2/usbshare2-1", VOLUME_TYPE_USB},
        {"/volumeUSB2/usbshare2-1", "/volumeUSB2/usbshare2-1", VOLUME_TYPE_USB},
        {"/volumeUSB3/usbshare/x", "/volumeUSB3/usbshare", VOLUME_TYPE_USB},
        {"/volumeSATA1/satashare1-2/x", "/volumeSATA1/satashare1-2", VOLUME_TYPE_SATA},
        {"/volumeSATA1/satashare", "/volumeSATA1/satashare", VOLUME_TYPE_SATA},
        {"/volumeSATA/satashare3-4/dir", "/volumeSATA/satashare3-4", VOLUME_TYPE_SATA},
        {"/volumeSATA/satashare", "/volumeSATA/satashare", VOLUME_TYPE_SATA},
        // Not on a volume.
        {"/tmp", nullptr, 0},
        {"/volume", nullptr, 0},
        {"/volumeUSB1/usbshare1/x", nullptr, 0},
        {"/volumeUSB1", nullptr, 0},
        {"/volumeUSB1/other", nullptr, 0},
        // The number ends its component: these are not on /volume1 ...
        {"/volume1abc", nullptr, 0},
        {"/volume1.snap_x", nullptr, 0},
        {"/volumeX1b/c", nullptr, 0},
        {"/volumeUSB1/usbshare1-2abc", nullptr, 0},
        {"/volume-1", nullptr, 0},
        {"/volume 1", nullptr, 0},
    };
    for (auto &c : cases) {
        VOLUME_PATH v;
        // Filled with a nonzero pattern so that a field the parser leaves unset does not look like
        // a right answer.
        memset(&v, 0x55, sizeof v);
        int r = volume_path_parse(c.path, &v);
        if (!c.root) {
            EXPECT_EQ(r, -1) << c.path;
            continue;
        }
        // Ends the test on failure, because szRoot could then still hold the fill pattern instead
        // of a terminated text to compare.
        ASSERT_EQ(r, 0) << c.path;
        EXPECT_STREQ(v.szRoot, c.root) << c.path;
        EXPECT_EQ(v.volType, c.type) << c.path;
    }
    VOLUME_PATH v;
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(volume_path_parse(nullptr, &v), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), VLIBERR_BAD_PARAMETER);
    EXPECT_EQ(volume_path_parse("/volume1", nullptr), -1);
}

// A result of 1 means a volume, 0 none and -1 a null argument. Some paths are taken loosely:
// /volumeSATA2x gives 2 and /volume/x gives 0, so success has to be read from the result, not from
// the number.
TEST(VolumePathNumParse, NumbersAndKinds)
{
    const struct {
        const char *path;
        int result, num, type;
    } cases[] = {
        {"/volume1", 1, 1, VOLUME_TYPE_INTERNAL},
        {"/volume12/share", 1, 12, VOLUME_TYPE_INTERNAL},
        {"/volumeX3/a", 1, 3, VOLUME_TYPE_INTERNAL_X},
        {"/volumeUSB3/usbshare", 1, 3, VOLUME_TYPE_USB},
        {"/volumeSATA2x", 1, 2, VOLUME_TYPE_SATA},
        {"/volume/x", 1, 0, VOLUME_TYPE_INTERNAL},
        {"/volume1.snap_2", 0, 0, 0},
        {"/volume1abc", 0, 0, 0},
        {"/tmp/volume1", 0, 0, 0},
    };
    for (auto &c : cases) {
        // No row expects -7, so finding it afterwards shows that a path without a volume left
        // volNum untouched.
        VOLUME_NUM n = {-7, -7};
        EXPECT_EQ(volume_path_num_parse(c.path, &n), c.result) << c.path;
        if (c.result == 1) {
            EXPECT_EQ(n.volNum, c.num) << c.path;
            EXPECT_EQ(n.volType, c.type) << c.path;
        } else {
            EXPECT_EQ(n.volNum, -7) << c.path;
        }
    }
    VOLUME_NUM n;
    EXPECT_EQ(volume_path_num_parse(nullptr, &n), -1);
    EXPECT_EQ(volume_path_num_parse("/volume1", nullptr), -1);
}
