// NFS rules in /etc/exports and /etc/exports_map: the bytes written, what
// the stand-in parser library reads back, the keys of external disks, and
// Debian's exportfs reading every file written.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "private/vemo_run.h"
#include "testkit.h"
#include "vemo_nfs.h"
#include "vlibc_error.h"

using namespace vemo::test;

namespace {

void InstallParser()
{
    std::error_code ec;
    // copy_file reports an existing target as an error by default, and an earlier test may have
    // left the library there, hence overwrite_existing.
    std::filesystem::copy_file(BinaryDir() + "/tools/libexportent.so", EXPORTENT_LIB_PATH,
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
}

// One row of a basic rule list. squash takes 0, 1 or 2: 0 writes no_root_squash with anonuid=1025,
// 1 writes root_squash with anonuid=1024, and 2 writes root_squash with anonuid=1025. The client
// pointer is borrowed and is copied by Rules.
struct RuleSpec {
    const char *client;
    int writable, squash, sync;
};

// A caller's rule list; freed with the list free.
VEMO_NFS_RULE_LIST *Rules(const std::string &path, const std::vector<RuleSpec> &specs)
{
    // The zeroed memory matters: with empty specs pRule stays null, and the last rule of a longer
    // list keeps a null pNext as its end mark.
    auto *list = static_cast<VEMO_NFS_RULE_LIST *>(calloc(1, sizeof(VEMO_NFS_RULE_LIST)));
    snprintf(list->szPath, sizeof list->szPath, "%s", path.c_str());
    // tail points at the link to fill next: first the list's pRule, then the pNext of the rule
    // just added. Rules therefore end up in the order of specs, which the byte comparisons depend
    // on.
    VEMO_NFS_RULE **tail = &list->pRule;
    for (const RuleSpec &s : specs) {
        auto *r = static_cast<VEMO_NFS_RULE *>(calloc(1, sizeof(VEMO_NFS_RULE)));
        snprintf(r->szClient, sizeof r->szClient, "%s", s.client);
        r->blWritable = s.writable;
        r->squash = s.squash;
        r->blSync = s.sync;
        *tail = r;
        tail = &r->pNext;
    }
    return list;
}

// Passes the same path twice, as the argument and inside the list, and frees the list whether or
// not the call succeeded. A test that needs the two paths to differ must call nfs_rule_set itself.
int SetRules(const char *file, const std::string &path, const std::vector<RuleSpec> &specs)
{
    VEMO_NFS_RULE_LIST *list = Rules(path, specs);
    int ret = nfs_rule_set(file, path.c_str(), list);
    nfs_rule_list_free(list);
    return ret;
}

// Builds one client's part of an entry as the writer lays it out: Item("*", "ro") gives a tab
// followed by *(ro). An expected entry is a newline, the escaped path and one Item for each
// client.
std::string Item(const std::string &client, const std::string &options) { return "\t" + client + "(" + options + ")"; }

// Re-exports everything, which brings etab in line with /etc/exports, so entries gone from the
// file also leave the table. Messages on stderr are merged into out, where tests print them or
// search them.
int Exportfs(std::string *out)
{
    vemo::RunOptions opt;
    opt.output = out;
    opt.merge_stderr = true;
    return vemo::RunCommand({"/usr/sbin/exportfs", "-ra"}, opt);
}

// The options written for a basic rule with writable, squash and sync all 1. With squash 2 only
// anonuid changes, to 1025.
const char kRw1[] = "rw,sync,no_wdelay,root_squash,insecure_locks,sec=sys,anonuid=1024,anongid=100";

}  // namespace

TEST(NfsRules, FirstRuleExactBytes)
{
    InstallParser();
    // With no file to begin with, the exact bytes and the 0644 mode checked below belong to a
    // newly created file.
    unlink(NFS_EXPORTS_FILE);
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/my share#1",
                       {{"192.168.1.0/24", 1, 1, 1}, {"*", 0, 0, 0}, {"10.0.0.7", 1, 2, 1}}),
              0);
    // The blank is written as \040 and # as \043, so "#1" becomes \0431: three octal digits, then
    // the literal 1. An entry begins with its newline instead of ending with one. Squash 1 and 2
    // both give root_squash, and only anonuid 1024 or 1025 tells them apart on reading.
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(),
              "\n/volume1/my\\040share\\0431" + Item("192.168.1.0/24", kRw1) +
                  Item("*", "ro,async,no_wdelay,no_root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100") +
                  Item("10.0.0.7", "rw,sync,no_wdelay,root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100"));
    struct stat st;
    ASSERT_EQ(stat(NFS_EXPORTS_FILE, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // Read back through the parser library: squash 0, 1 and 2 survive.
    VEMO_NFS_RULE_LIST *got = nullptr;
    // The lookup takes the plain path, not the escaped one, and returns 1 when the path has rules,
    // 0 when it has none.
    ASSERT_EQ(nfs_rule_get(NFS_EXPORTS_FILE, "/volume1/my share#1", &got), 1);
    std::vector<std::string> seen;
    for (VEMO_NFS_RULE *r = got->pRule; r; r = r->pNext)
        seen.push_back(std::string(r->szClient) + " " + std::to_string(r->blWritable) + std::to_string(r->squash) +
                       std::to_string(r->blSync));
    // The digits are writable, squash and sync, so "121" is a writable, synchronous rule with
    // squash 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"192.168.1.0/24 111", "* 000", "10.0.0.7 121"}));
    EXPECT_STREQ(got->szPath, "/volume1/my share#1");
    nfs_rule_list_free(got);

    // A marker value that is neither null nor a real list shows that a lookup without a match
    // leaves the caller's pointer alone. It must not be freed.
    got = reinterpret_cast<VEMO_NFS_RULE_LIST *>(0x1);
    EXPECT_EQ(nfs_rule_get(NFS_EXPORTS_FILE, "/volume1/none", &got), 0);
    EXPECT_EQ(got, reinterpret_cast<VEMO_NFS_RULE_LIST *>(0x1));
}

TEST(NfsRules, RewriteDropsThePathRegardlessOfCaseAndKeepsOthers)
{
    InstallParser();
    // The path to be replaced appears in two spellings, /volume1/public and /volume1/Public, and
    // /volume2/other has two entries. Mode 0600 and group 4 differ from what a new file would get,
    // so the checks can tell whether the rewrite carries them over.
    WriteFile(NFS_EXPORTS_FILE,
              "# the box's exports\n"
              "/volume1/public 10.0.0.1(rw,no_root_squash)\n"
              "/volume2/other *(ro,no_root_squash) 10.0.0.9(rw,insecure,nohide,crossmnt,subtree_check,fsid=7)\n"
              "/volume1/Public 10.0.0.2(ro)\n"
              "/volume2/other 10.0.0.4(rw,sec=krb5:krb5p,squash_uids=0-15,20,anonuid=33,mountpoint)\n",
              0600);
    chown(NFS_EXPORTS_FILE, 0, 4);
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/Public", {{"10.0.0.3", 1, 1, 1}}), 0);
    // Kept entries come first in their old order, written out with all their options, and the new
    // entry goes last. The comment line is gone, both spellings of the replaced path are gone, and
    // the two /volume2/other entries stay separate. Unstated options get defaults, such as sync
    // and anonuid=65534, and insecure_locks is not added to entries that lacked it.
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(),
              "\n/volume2/other" + Item("*", "ro,sync,no_wdelay,no_root_squash,sec=sys,anonuid=65534,anongid=65534") +
                  Item("10.0.0.9",
                       "rw,sync,no_wdelay,nohide,crossmnt,insecure,root_squash,subtree_check,fsid=7,"
                       "sec=sys,anonuid=65534,anongid=65534") +
                  "\n/volume2/other" +
                  Item("10.0.0.4",
                       "rw,sync,no_wdelay,root_squash,mountpoint,sec=krb5:krb5p,squash_uids=0-15,20,"
                       "anonuid=33,anongid=65534") +
                  "\n/volume1/Public" + Item("10.0.0.3", kRw1));
    struct stat st;
    ASSERT_EQ(stat(NFS_EXPORTS_FILE, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_gid, 4u);

    VEMO_NFS_EXT_RULE_LIST *ext = nullptr;
    ASSERT_EQ(nfs_ext_rule_get(NFS_EXPORTS_FILE, "/volume2/other", &ext), 1);
    VEMO_NFS_EXT_RULE *r = ext->pRule;
    // Stops the test before the lines below follow a null link.
    ASSERT_TRUE(r && r->pNext && r->pNext->pNext);
    EXPECT_EQ(r->pNext->blInsecure, 1);
    EXPECT_EQ(r->pNext->pNext->blKrb5, 1);
    EXPECT_EQ(r->pNext->pNext->blKrb5p, 1);
    // An explicit sec=krb5:krb5p takes the place of the default, so sys is off for this client.
    EXPECT_EQ(r->pNext->pNext->blSys, 0);
    nfs_ext_rule_list_free(ext);

    // Deletion ignores case as well, and removes both entries of the path in one call.
    ASSERT_EQ(nfs_rule_delete(NFS_EXPORTS_FILE, "/volume2/OTHER"), 0);
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(), "\n/volume1/Public" + Item("10.0.0.3", kRw1));
}

TEST(NfsRules, ParserReadsTheUsualForms)
{
    InstallParser();
    // Covers a quoted path, a line continued with a backslash, a trailing comment, an octal
    // escape, and default options introduced by a dash that apply to the clients after them.
    WriteFile(NFS_EXPORTS_FILE,
              "# comment\n"
              "\"/volume1/with space\" 10.0.0.1(rw,async) \\\n"
              "    10.0.0.2(ro)   # trailing comment\n"
              "\n"
              "/volume1/esc\\040aped -rw,insecure *(sync) 10.0.0.3\n");
    VEMO_NFS_EXT_RULE_LIST *ext = nullptr;
    ASSERT_EQ(nfs_ext_rule_get(NFS_EXPORTS_FILE, "/volume1/with space", &ext), 1);
    std::vector<std::string> seen;
    for (VEMO_NFS_EXT_RULE *r = ext->pRule; r; r = r->pNext)
        seen.push_back(std::string(r->szClient) + " " + std::to_string(r->blWritable) + std::to_string(r->blSync) +
                       std::to_string(r->blInsecure));
    nfs_ext_rule_list_free(ext);
    EXPECT_EQ(seen, (std::vector<std::string>{"10.0.0.1 100", "10.0.0.2 010"}));
    seen.clear();
    ASSERT_EQ(nfs_ext_rule_get(NFS_EXPORTS_FILE, "/volume1/esc aped", &ext), 1);
    for (VEMO_NFS_EXT_RULE *r = ext->pRule; r; r = r->pNext)
        seen.push_back(std::string(r->szClient) + " " + std::to_string(r->blWritable) + std::to_string(r->blSync) +
                       std::to_string(r->blInsecure));
    nfs_ext_rule_list_free(ext);
    // Both clients take rw and insecure from the dash options. The second has no parentheses at
    // all and gets sync by default, so both read 111.
    EXPECT_EQ(seen, (std::vector<std::string>{"* 111", "10.0.0.3 111"}));
}

TEST(NfsRules, RefusedRulesLeaveTheFile)
{
    InstallParser();
    unlink(NFS_EXPORTS_FILE);
    // A valid entry gives the refusals something to damage; its bytes are compared again once they
    // have all been tried.
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/a", {{"*", 1, 1, 1}}), 0);
    const std::string before = ReadFile(NFS_EXPORTS_FILE).value();
    // Each string holds a character with a meaning in the exports syntax, or a control character.
    // The first would otherwise read as an extra client with no_root_squash.
    const char *clients[] = {"x *(rw,no_root_squash)", "a\tb", "h(x)", "h)", "#c", "\"q\"", "a\\b", "a\nb", "a\x01"};
    for (const char *c : clients) {
        // The error code is reset before each call, so a value left by the previous refusal cannot
        // satisfy the check.
        VLIBCErrorStateSetCode(0);
        // The bad client follows a good one, which shows that a single bad rule refuses the whole
        // list and the good rule is not written either.
        EXPECT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/b", {{"10.0.0.1", 1, 1, 1}, {c, 1, 1, 1}}), -1) << c;
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << c;
    }
    // The nearest values on each side of the accepted range 0 to 2.
    for (int squash : {3, -1}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/b", {{"*", 1, squash, 1}}), -1);
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    }
    // A path whose escaped form does not fit.
    const std::string wide = "/volume1/" + std::string(300, ' ');
    VLIBCErrorStateSetCode(0);
    // Every blank grows to the four characters \040, so 300 blanks become 1200. This failure has
    // an error code of its own, different from the one for a bad rule or path.
    EXPECT_EQ(SetRules(NFS_EXPORTS_FILE, wide, {{"*", 1, 1, 1}}), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0100);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(SetRules(NFS_EXPORTS_FILE, "/tmp/not-a-volume", {{"*", 1, 1, 1}}), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(), before);
    EXPECT_EQ(nfs_rule_get(NFS_EXPORTS_FILE, "/tmp/x", nullptr), -1);
    // The test is on the leading text only: "/volume" passes without a number after it, and so do
    // paths such as /volumeUSB1.
    EXPECT_EQ(nfs_is_volume_path("/volume"), 1);
    EXPECT_EQ(nfs_is_volume_path("/vol"), 0);
    EXPECT_EQ(nfs_is_volume_path(""), 0);
}

TEST(NfsRules, MapKeysOfUsbAndEsataShares)
{
    InstallParser();
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xf\"\nesataportcfg=\"0x40\"\nusbportcfg=\"0x30000\"\n");
    // The tables name a whole disk, here sdq, while the mounts below use its partitions. The map
    // key therefore joins the disk's GUID with a part taken from the partition.
    WriteFile("/tmp/usbguidtab", "sdq=USB-GUID-Q\n");
    WriteFile("/tmp/esataguidtab", "sdg=SATA-GUID-G\n");
    MountTmpfs("/volumeUSB1/usbshare", 0, "/dev/sdq1");
    MountTmpfs("/volumeUSB2/usbshare", 0, "/dev/sdq2");
    MountTmpfs("/volumeSATA1/satashare", 0, "/dev/sdg");
    unlink(NFS_EXPORTS_FILE);
    const char *paths[] = {"/volumeUSB1/usbshare", "/volumeUSB2/usbshare", "/volumeSATA1/satashare", "/volume1/x"};
    for (const char *p : paths) {
        VEMO_NFS_RULE_LIST *list = Rules(p, {{"*", 1, 1, 1}});
        // Unlike nfs_rule_set, this call is given no file: it updates the exports file and, for a
        // share on an external disk, the map file too. The list stays with the caller, who frees
        // it.
        ASSERT_EQ(nfs_rule_set_all(p, list), 0) << p;
        nfs_rule_list_free(list);
    }
    // The key is the GUID, a bar and the partition. /dev/sdq1 and the bare /dev/sdg leave nothing
    // after the bar, while /dev/sdq2 gives 2. /volume1/x has no entry because it is not on an
    // external disk.
    EXPECT_EQ(ReadFile(NFS_EXPORTS_MAP_FILE).value(), "\nUSB-GUID-Q|" + Item("*", kRw1) + "\nUSB-GUID-Q|2" +
                                                          Item("*", kRw1) + "\nSATA-GUID-G|" + Item("*", kRw1));
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(),
              "\n/volumeUSB1/usbshare" + Item("*", kRw1) + "\n/volumeUSB2/usbshare" + Item("*", kRw1) +
                  "\n/volumeSATA1/satashare" + Item("*", kRw1) + "\n/volume1/x" + Item("*", kRw1));
    VEMO_NFS_EXT_RULE_LIST *ext = nullptr;
    // The same reader works on the map file, with the key in place of a path; the part after the
    // bar is needed to pick the second partition.
    ASSERT_EQ(nfs_ext_rule_get(NFS_EXPORTS_MAP_FILE, "USB-GUID-Q|2", &ext), 1);
    EXPECT_STREQ(ext->pRule->szClient, "*");
    nfs_ext_rule_list_free(ext);
    // Removing the rules of an external share clears its map entry too.
    ASSERT_EQ(nfs_rule_set_all("/volumeUSB2/usbshare", nullptr), 0);
    // Only the key ending in 2 is gone. "USB-GUID-Q|" is the start of that key and survives, so
    // keys are compared whole.
    EXPECT_EQ(ReadFile(NFS_EXPORTS_MAP_FILE).value(),
              "\nUSB-GUID-Q|" + Item("*", kRw1) + "\nSATA-GUID-G|" + Item("*", kRw1));
}

TEST(NfsRules, ChangePathMovesTheRules)
{
    InstallParser();
    unlink(NFS_EXPORTS_FILE);
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/old", {{"10.0.0.1", 1, 1, 1}, {"10.0.0.2", 0, 2, 0}}), 0);
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/keep", {{"*", 1, 0, 1}}), 0);
    ASSERT_EQ(nfs_rule_changepath(NFS_EXPORTS_FILE, "/volume1/old", "/volume1/new"), 0);
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(),
              "\n/volume1/keep" +
                  Item("*", "rw,sync,no_wdelay,no_root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100") +
                  "\n/volume1/new" + Item("10.0.0.1", kRw1) +
                  Item("10.0.0.2", "ro,async,no_wdelay,root_squash,insecure_locks,sec=sys,anonuid=1025,anongid=100"));
    const std::string now = ReadFile(NFS_EXPORTS_FILE).value();
    // Moving a path that has no rules counts as success and leaves the file's bytes as they are.
    EXPECT_EQ(nfs_rule_changepath(NFS_EXPORTS_FILE, "/volume1/none", "/volume1/other"), 0);
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(), now);
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(nfs_rule_changepath(NFS_EXPORTS_FILE, "/volume1/new", "/tmp/x"), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
}

TEST(NfsRules, ConversionsAndLibraryLoading)
{
    VEMO_NFS_RULE_LIST *in = Rules("/volume1/a", {{"h1", 1, 2, 0}});
    VEMO_NFS_EXT_RULE_LIST *ext = nullptr;
    // A basic rule has no security fields, so the conversion turns sys on and leaves insecure and
    // the three Kerberos flags off.
    ASSERT_EQ(VEMONFSMapRuleToExtRule(in, &ext), 0);
    EXPECT_STREQ(ext->szPath, "/volume1/a");
    EXPECT_EQ(ext->pRule->blSys, 1);
    EXPECT_EQ(ext->pRule->blInsecure + ext->pRule->blKrb5 + ext->pRule->blKrb5i + ext->pRule->blKrb5p, 0);
    VEMO_NFS_RULE_LIST *back = nullptr;
    ASSERT_EQ(VEMONFSMapExtRuleToRule(ext, &back), 0);
    EXPECT_STREQ(back->pRule->szClient, "h1");
    // Folds three fields into one number: writable 1, squash 2 and sync 0 give 120.
    EXPECT_EQ(back->pRule->blWritable * 100 + back->pRule->squash * 10 + back->pRule->blSync, 120);
    nfs_rule_list_free(back);
    nfs_ext_rule_list_free(ext);
    nfs_rule_list_free(in);
    EXPECT_EQ(VEMONFSMapRuleToExtRule(nullptr, &ext), -1);

    // Without the library nothing is read or written.
    unlink(EXPORTENT_LIB_PATH);
    // The capture has to exist before the failing call, since the message is looked up in it
    // afterwards.
    SyslogCapture log;
    SETEXPORTENT_FN set;
    GETEXPORTENT_FN get;
    ENDEXPORTENT_FN end;
    EXPECT_EQ(nfs_dl_open_func(&set, &get, &end), -1);
    EXPECT_TRUE(log.Contains("dlopen failed."));
    WriteFile(NFS_EXPORTS_FILE, "/volume1/a *(rw)\n");
    // The write must fail here. Without the parser the existing entries cannot be read, and a
    // rewrite holding only the new rule would lose /volume1/a.
    EXPECT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/b", {{"*", 1, 1, 1}}), -1);
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(), "/volume1/a *(rw)\n");
    nfs_dl_close_func();
}

TEST(NfsRules, ExportfsAcceptsEveryFileWritten)
{
    InstallParser();
    EnterLoopbackNetns();
    for (const char *d : {"/volume1/my share#1", "/volume1/Public", "/volume2/other"}) MakeDirs(d);
    // A handwritten entry is included so that exportfs also reads what the two rewrites below make
    // of rules they only carry along.
    WriteFile(NFS_EXPORTS_FILE, "/volume2/other *(ro,no_root_squash) 127.0.0.1(rw,insecure,nohide,crossmnt,fsid=7)\n");
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/my share#1", {{"127.0.0.0/8", 1, 1, 1}, {"*", 0, 0, 0}}), 0);
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/Public", {{"10.0.0.3", 1, 2, 0}}), 0);
    std::string out;
    EXPECT_EQ(Exportfs(&out), 0) << out << ReadFile(NFS_EXPORTS_FILE).value();
    const std::string etab = ReadFile("/var/lib/nfs/etab").value_or("");
    // etab uses the same octal escapes as the exports file, with a tab between path and client, so
    // the search text is the escaped path.
    EXPECT_NE(etab.find("/volume1/my\\040share\\0431\t127.0.0.0/8("), std::string::npos) << etab;
    EXPECT_NE(etab.find("/volume1/Public\t10.0.0.3("), std::string::npos) << etab;
    EXPECT_NE(etab.find("/volume2/other\t*("), std::string::npos) << etab;
    // exportfs does refuse what it cannot read.
    WriteFile(NFS_EXPORTS_FILE, "/volume1/Public *(rw,bogus_option)\n");
    // The counter-check: a wrong option yields a nonzero status, so the 0 expected above does show
    // that the file was accepted.
    EXPECT_NE(Exportfs(&out), 0) << out;
}

TEST(NfsRules, ExportfsSeesANonUtf8PathReplacedAndRemovedAndNoRefusedRule)
{
    InstallParser();
    EnterLoopbackNetns();
    const std::string cafe = "/volume1/caf\xe9";  // Latin-1, not UTF-8
    for (const std::string &d : {cafe, std::string("/volume1/a")}) MakeDirs(d);
    unlink(NFS_EXPORTS_FILE);
    // Runs exportfs before reading, because etab changes only when the exports are processed
    // again. Each call therefore reflects the file as it is at that moment.
    auto etab = [] {
        std::string out;
        EXPECT_EQ(Exportfs(&out), 0) << out << ReadFile(NFS_EXPORTS_FILE).value_or("");
        return ReadFile("/var/lib/nfs/etab").value_or("");
    };

    // Every save of the path replaces its entry; a delete removes it.
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/a", {{"127.0.0.1", 1, 1, 1}}), 0);
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, cafe, {{"127.0.0.2", 1, 1, 1}}), 0);
    ASSERT_EQ(SetRules(NFS_EXPORTS_FILE, cafe, {{"127.0.0.3", 0, 1, 1}}), 0);
    // Two saves leave one entry with the second client only, so the path matched itself despite
    // the invalid UTF-8. Its byte is written as it is, not as an octal escape.
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(),
              "\n/volume1/a" + Item("127.0.0.1", kRw1) + "\n" + cafe +
                  Item("127.0.0.3", "ro,sync,no_wdelay,root_squash,insecure_locks,sec=sys,anonuid=1024,anongid=100"));
    std::string now = etab();
    EXPECT_NE(now.find(cafe + "\t127.0.0.3("), std::string::npos) << now;
    EXPECT_EQ(now.find("127.0.0.2"), std::string::npos) << now;
    ASSERT_EQ(nfs_rule_delete(NFS_EXPORTS_FILE, cafe.c_str()), 0);
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(), "\n/volume1/a" + Item("127.0.0.1", kRw1));
    now = etab();
    // Searching for "caf" alone would find the path whether its last byte was stored raw or
    // escaped.
    EXPECT_EQ(now.find("caf"), std::string::npos) << now;
    EXPECT_NE(now.find("/volume1/a\t127.0.0.1("), std::string::npos) << now;

    // An empty client pattern (options for every host), a client with a
    // blank (two clients) and an empty path (a client read as the path)
    // are refused, and the file is left as it was.
    const std::string before = ReadFile(NFS_EXPORTS_FILE).value();
    for (const char *client : {"", "127.0.0.5 *", " "}) {
        VLIBCErrorStateSetCode(0);
        EXPECT_EQ(SetRules(NFS_EXPORTS_FILE, "/volume1/b", {{client, 1, 0, 1}}), -1) << '[' << client << ']';
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << '[' << client << ']';
    }
    // Only the path inside the list is empty, while the path argument stays valid. SetRules fills
    // both from one string, so the call is made directly.
    VEMO_NFS_RULE_LIST *nameless = Rules("", {{"127.0.0.6", 1, 0, 1}});
    VLIBCErrorStateSetCode(0);
    EXPECT_EQ(nfs_rule_set(NFS_EXPORTS_FILE, "/volume1/a", nameless), -1);
    EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00);
    nfs_rule_list_free(nameless);
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(), before);
    now = etab();
    EXPECT_EQ(now.find("/volume1/b"), std::string::npos) << now;
    EXPECT_EQ(now.find("127.0.0.5"), std::string::npos) << now;
    EXPECT_EQ(now.find("127.0.0.6"), std::string::npos) << now;
    EXPECT_NE(now.find("/volume1/a\t127.0.0.1("), std::string::npos) << now;
}

namespace {

// A row of the extended rule, which adds insecure and the security flavours to the basic fields.
// The order matters: the tables below and the call in ReadBack fill it by position.
struct ExtRow {
    const char *client;
    int writable, squash, sync, insecure, krb5, krb5i, krb5p, sys;
};

// Turns a row into text so that expected and parsed rules compare as strings: {"*", 0, 0, 0, 1, 1,
// 0, 0, 1} gives "* w0 q0 s0 i1 k100 y1". The client is added outside the buffer, so a long name
// is not cut.
std::string Describe(const ExtRow &s)
{
    char buf[64];
    snprintf(buf, sizeof buf, " w%d q%d s%d i%d k%d%d%d y%d", s.writable, s.squash, s.sync, s.insecure, s.krb5, s.krb5i,
             s.krb5p, s.sys);
    return std::string(s.client) + buf;
}

// The rules of a path in the file as the parser library reads them back.
std::vector<std::string> ReadBack(const std::string &path)
{
    VEMO_NFS_EXT_RULE_LIST *got = nullptr;
    std::vector<std::string> seen;
    // A path without rules and a failed read both give an empty vector, which then differs from
    // any non-empty expectation.
    if (nfs_ext_rule_get(NFS_EXPORTS_FILE, path.c_str(), &got) != 1) return seen;
    // Describe copies the client into its own string, so the results stay valid after the list is
    // freed.
    for (VEMO_NFS_EXT_RULE *r = got->pRule; r; r = r->pNext)
        seen.push_back(Describe({r->szClient, r->blWritable, r->squash, r->blSync, r->blInsecure, r->blKrb5, r->blKrb5i,
                                 r->blKrb5p, r->blSys}));
    nfs_ext_rule_list_free(got);
    return seen;
}

// The extended counterpart of SetRules. It builds the list in row order, hands it to
// nfs_exports_rewrite and frees it on success and failure alike.
int SetExt(const std::string &path, const std::vector<ExtRow> &rows)
{
    auto *list = static_cast<VEMO_NFS_EXT_RULE_LIST *>(calloc(1, sizeof(VEMO_NFS_EXT_RULE_LIST)));
    snprintf(list->szPath, sizeof list->szPath, "%s", path.c_str());
    VEMO_NFS_EXT_RULE **tail = &list->pRule;
    for (const ExtRow &s : rows) {
        auto *r = static_cast<VEMO_NFS_EXT_RULE *>(calloc(1, sizeof(VEMO_NFS_EXT_RULE)));
        snprintf(r->szClient, sizeof r->szClient, "%s", s.client);
        r->blWritable = s.writable;
        r->squash = s.squash;
        r->blSync = s.sync;
        r->blInsecure = s.insecure;
        r->blKrb5 = s.krb5;
        r->blKrb5i = s.krb5i;
        r->blKrb5p = s.krb5p;
        r->blSys = s.sys;
        *tail = r;
        tail = &r->pNext;
    }
    int ret = nfs_exports_rewrite(NFS_EXPORTS_FILE, path.c_str(), list);
    nfs_ext_rule_list_free(list);
    return ret;
}

}  // namespace

// What is written reads back as exactly the rules written, through the
// parser library and through exportfs; a client that the file would read
// as something else is refused and the file left as it was.
TEST(NfsRules, EveryRuleReadsBackAsWritten)
{
    InstallParser();
    EnterLoopbackNetns();
    const struct {
        const char *path;
        std::vector<ExtRow> rules;
    } written[] = {
        {"/volume1/a", {{"127.0.0.1", 1, 1, 1, 0, 0, 0, 0, 1}, {"*", 0, 0, 0, 1, 1, 0, 0, 1}}},
        {"/volume1/with blank", {{"127.0.0.0/8", 1, 2, 1, 0, 0, 1, 1, 0}}},
        {"/volume1/b", {{"127.0.0.2", 0, 1, 0, 1, 1, 1, 1, 1}, {"127.0.0.3", 1, 0, 1, 0, 0, 0, 0, 1}}},
    };
    unlink(NFS_EXPORTS_FILE);
    // The paths are saved one after another, so /volume1/a is also read and written again by the
    // two later saves. The checks thus cover rules carried through a rewrite as well as fresh
    // ones.
    for (const auto &w : written) {
        MakeDirs(w.path);
        ASSERT_EQ(SetExt(w.path, w.rules), 0) << w.path;
    }
    std::string out;
    ASSERT_EQ(Exportfs(&out), 0) << out;
    const std::string etab = ReadFile("/var/lib/nfs/etab").value_or("");
    for (const auto &w : written) {
        std::vector<std::string> want;
        std::string escaped = w.path;
        // Replaces one blank per pass. The loop ends because \040 itself contains no blank.
        for (size_t at; (at = escaped.find(' ')) != std::string::npos;) escaped.replace(at, 1, "\\040");
        for (const ExtRow &s : w.rules) {
            want.push_back(Describe(s));
            EXPECT_NE(etab.find(escaped + "\t" + s.client + "("), std::string::npos) << s.client << "\n" << etab;
        }
        // Compares whole vectors, so a missing, extra or reordered rule fails as well as a changed
        // field.
        EXPECT_EQ(ReadBack(w.path), want) << w.path;
    }

    // Refused: empty, read as default options, split into two clients or
    // cut at a parenthesis, a line end.
    const std::string before = ReadFile(NFS_EXPORTS_FILE).value();
    for (const char *client : {"", "-rw", "127.0.0.5 *", "127.0.0.5\t*", "h(rw)", "h)", "a\nb", "a\rb"}) {
        VLIBCErrorStateSetCode(0);
        // All other fields are valid, so the client text alone causes the refusal.
        EXPECT_EQ(SetExt("/volume1/c", {{client, 1, 1, 1, 0, 0, 0, 0, 1}}), -1) << '[' << client << ']';
        EXPECT_EQ(VLIBCErrorStateCode(), 0x0D00) << '[' << client << ']';
    }
    EXPECT_EQ(ReadFile(NFS_EXPORTS_FILE).value(), before);
}

// Entries of other paths are kept as they read: a quoted client with a
// blank stays one client, quoted; an entry without a path (which, written
// back without quotes, would be a client exported to every host, and
// quoted, hides every later entry from exportfs) is dropped.
TEST(NfsRules, KeptEntriesReadBackAsTheyWere)
{
    InstallParser();
    EnterLoopbackNetns();
    for (const char *d : {"/volume1/k", "/volume1/z", "/volume1/a"}) MakeDirs(d);
    WriteFile(NFS_EXPORTS_FILE,
              "/volume1/k \"127.0.0.8 x\"(rw,no_root_squash) 127.0.0.9(ro)\n"
              "\"\" 127.0.0.3(rw,no_root_squash)\n"
              "/volume1/z 127.0.0.6(rw)\n");
    // The parsed rules are recorded before the save. Comparing them afterwards allows the rewrite
    // to spell out default options while still requiring the same meaning.
    const std::vector<std::string> kept = ReadBack("/volume1/k"), z = ReadBack("/volume1/z");
    ASSERT_EQ(kept.size(), 2u);
    // rfind with position 0 tests for a prefix: the quoted name, blank included, has been read as
    // one client.
    EXPECT_EQ(kept[0].rfind("127.0.0.8 x ", 0), 0u) << kept[0];
    SyslogCapture log;
    ASSERT_EQ(SetExt("/volume1/a", {{"127.0.0.1", 1, 1, 1, 0, 0, 0, 0, 1}}), 0);
    EXPECT_TRUE(log.Contains("an entry without a path, dropped")) << log.Joined();
    const std::string text = ReadFile(NFS_EXPORTS_FILE).value();
    EXPECT_NE(text.find("\t\"127.0.0.8 x\"(rw,"), std::string::npos) << text;
    EXPECT_EQ(text.find("127.0.0.3"), std::string::npos) << text;
    EXPECT_EQ(ReadBack("/volume1/k"), kept);
    EXPECT_EQ(ReadBack("/volume1/z"), z);

    std::string out;
    ASSERT_EQ(Exportfs(&out), 0) << out;
    const std::string etab = ReadFile("/var/lib/nfs/etab").value_or("");
    // exportfs names the whole client in its message and still returns 0, so the other client of
    // the same path is exported as usual.
    EXPECT_NE(out.find("Failed to resolve 127.0.0.8 x"), std::string::npos) << out;  // one client, not two
    for (const char *item : {"/volume1/k\t127.0.0.9(", "/volume1/z\t127.0.0.6(", "/volume1/a\t127.0.0.1("})
        EXPECT_NE(etab.find(item), std::string::npos) << item << "\n" << etab;
    EXPECT_EQ(etab.find("127.0.0.3"), std::string::npos) << etab;
}
