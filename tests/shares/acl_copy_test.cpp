// ACLs carried by the copy engine through the box's ACL tool (the stand-in on
// POSIX ACLs), read back with Debian's getfacl on tmpfs volumes; and the
// tool's folder commands that shares and attribute stores use.
#include <string>

#include "testkit.h"
#include "vemo_copy.h"

using namespace vemo::test;

namespace {

const std::string kVol1 = "/volume1";
const std::string kVol2 = "/volume2";

// The ACL of a path as getfacl prints it, numeric ids, no header lines.
std::string Acl(const std::string &path)
{
    int status = -1;
    std::string out = ShellOutput("getfacl -cnp '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

void SetAcl(const std::string &args, const std::string &path)
{
    int status = -1;
    std::string out = ShellOutput("setfacl " + args + " '" + path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
}

int RunTool(const std::string &args)
{
    int status = -1;
    ShellOutput(std::string(VEMO_COPY_ACL_TOOL) + " " + args + " 2>/dev/null", &status);
    return status;
}

class AclCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallStandin("vemoacltool", VEMO_COPY_ACL_TOOL);
        MountTmpfs(kVol1, 16 << 20);
        MountTmpfs(kVol2, 16 << 20);
    }
};

TEST_F(AclCopy, FileAndFolderAclsAndInheritance)
{
    WriteTree(kVol1 + "/d", {{"f", "data"}, {"sub/g", "deep"}});
    SetAcl("-m u:1234:r-x,g:100:rw-", kVol1 + "/d/f");
    SetAcl("-m u:1234:rwx -d -m u:1234:rwx,g:100:r-x", kVol1 + "/d");
    SetAcl("-m u:2000:r--", kVol1 + "/d/sub/g");
    // The copy merges into a folder whose default ACL its new subfolders
    // inherit; the source subfolder has none, so its copy must have none.
    MakeDirs(kVol2 + "/d");
    SetAcl("-d -m u:3000:rwx", kVol2 + "/d");

    VEMO_COPY_OPTION opt{};
    opt.copyAcl = 1;
    ASSERT_EQ(VEMOCopyFile((kVol1 + "/d/f").c_str(), (kVol2 + "/f").c_str(), &opt), 0);
    EXPECT_EQ(Acl(kVol2 + "/f"), Acl(kVol1 + "/d/f"));
    EXPECT_NE(Acl(kVol2 + "/f").find("user:1234:r-x\ngroup::r--\ngroup:100:rw-\n"), std::string::npos)
        << Acl(kVol2 + "/f");

    ASSERT_EQ(VEMOCopyDirectory((kVol1 + "/d").c_str(), (kVol2 + "/d").c_str(), &opt), 0);
    for (const char *rel : {"/d", "/d/f", "/d/sub", "/d/sub/g"}) EXPECT_EQ(Acl(kVol2 + rel), Acl(kVol1 + rel)) << rel;
    EXPECT_NE(Acl(kVol2 + "/d").find("default:user:1234:rwx\n"), std::string::npos) << Acl(kVol2 + "/d");
    EXPECT_EQ(Acl(kVol2 + "/d/sub").find("default:"), std::string::npos) << Acl(kVol2 + "/d/sub");

    // Inheritance: the copied file takes its new folder's default ACL,
    // not the ACL it had at the source.
    opt.copyAcl = 0;
    opt.inheritAcl = 1;
    ASSERT_EQ(VEMOCopyFile((kVol1 + "/d/sub/g").c_str(), (kVol2 + "/d/g2").c_str(), &opt), 0);
    const std::string inherited = Acl(kVol2 + "/d/g2");
    EXPECT_NE(inherited.find("user:1234:rwx\n"), std::string::npos) << inherited;
    EXPECT_NE(inherited.find("group:100:r-x\n"), std::string::npos) << inherited;
    EXPECT_EQ(inherited.find("2000"), std::string::npos) << inherited;
    // A folder without default ACL leaves the copy's own ACL alone.
    ASSERT_EQ(VEMOCopyFile((kVol1 + "/d/f").c_str(), (kVol2 + "/d/sub/f2").c_str(), &opt), 0);
    EXPECT_EQ(Acl(kVol2 + "/d/sub/f2").find(":1234:"), std::string::npos) << Acl(kVol2 + "/d/sub/f2");
}

TEST_F(AclCopy, FolderCommandsAndErrors)
{
    const std::string dir = kVol1 + "/share";
    MakeDirs(dir + "/@eaDir", 0750);
    SetAcl("-m u:1234:rwx", dir);
    ASSERT_EQ(RunTool("-set-share-default-perm " + dir), 0);
    const std::string share = Acl(dir);
    EXPECT_NE(share.find("default:user:1234:rwx\n"), std::string::npos) << share;
    EXPECT_NE(share.find("default:mask::rwx\n"), std::string::npos) << share;

    SetAcl("-m u:1234:rwx -d -m u:1234:rwx", dir + "/@eaDir");
    ASSERT_EQ(RunTool("-set-eadir-acl " + dir + "/@eaDir"), 0);
    // The mode's group class is the mask the named entry widened to rwx.
    EXPECT_EQ(Acl(dir + "/@eaDir"), "user::rwx\ngroup::rwx\nother::---\n\n");

    WriteFile(kVol1 + "/file", "x");
    struct Case {
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"-copy " + kVol1 + "/missing " + kVol1 + "/file", 1 << 8},
        {"-enforce-inherit " + kVol1 + "/missing", 1 << 8},
        {"-set-eadir-acl " + kVol1 + "/file", 1 << 8},
        {"-set-share-default-perm " + kVol1 + "/file", 1 << 8},
        {"-copy " + kVol1 + "/file", 2 << 8},
        {"-unknown " + kVol1 + "/file", 2 << 8},
        {"", 2 << 8},
    };
    for (const Case &c : cases) EXPECT_EQ(RunTool(c.args), c.status) << c.args;
}

}  // namespace
