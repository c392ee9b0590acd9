// ftputil_chroot_user_enum: the users that FTP and SFTP keep in their homes.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_ftp_settings.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

// The name the messages carry.
constexpr char kFunc[] = "ftputil_chroot_user_enum";

constexpr int kListSize = 1024;

// Puts both lists back to plain insertion and frees the domain list.
class ListGuard {
public:
    // The caller's list is held by the address of its pointer, so the destructor works on whatever
    // list that pointer names after the pushes.
    ListGuard(SzList **users, SzList *domain) : users_(users), domain_(domain) {}
    ~ListGuard()
    {
        if (*users_) VLIBCSzListSort(*users_, SZLIST_UNSORTED);
        VLIBCSzListFree(domain_);
    }
    // Pushing through this address keeps domain_ current, so the destructor frees the list as it
    // stands at the end.
    SzList **Domain() { return &domain_; }

private:
    SzList **users_;
    SzList *domain_;
};

// Adds the names of the chroot file to the caller's list and returns its item count, which
// includes entries that were there before. Names with a backslash are gathered in a separate list
// and merged at the end. After a failure, names already pushed stay in the caller's list.
int Enumerate(SzList **ppUsers)
{
    SzList *domainList = VLIBCSzListAlloc(kListSize);
    if (!domainList) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to malloc for list.", __FILE_NAME__, __LINE__);
        return -1;
    }
    ListGuard guard(ppUsers, domainList);
    SzList **ppDomain = guard.Domain();
    VLIBCSzListSort(*ppUsers, SZLIST_SORT_CASE);
    VLIBCSzListSort(*ppDomain, SZLIST_SORT_CASE);

    // Any result but 1, a failed lookup included, counts as homes being off.
    bool homes = VLIBCFileCheckKeyValue(VLIBC_INFO_CONF, "enableduserhome", "yes", 0) == 1;

    vemo::UniqueFile fp(vemo::OpenTextFile(FTP_CHROOT_CONF));
    if (!fp) {
        // A missing file means that no user is listed, so this is an answer of 0 and not an error.
        if (errno == ENOENT) return 0;
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) fopen failed!! err=[%s]\n", kFunc, __LINE__, strerror(errno));
        return -1;
    }
    std::string line;
    while (vemo::ReadLine(fp.get(), line)) {
        // The line end must go before the test for an empty line, and it would otherwise become
        // part of the name. A '#' starts a comment only in the first column.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        SzList **target = ppUsers;
        if (line.find('\\') != std::string::npos) {
            if (!homes) continue;
            target = ppDomain;
        }
        if (VLIBCSzListPush(target, line.c_str()) < 0) {
            VEMO_LOG_RAW(LOG_ERR, "%s(%d) VLIBCSzListPush failed!! err=[%d]", kFunc, __LINE__, VLIBCErrorStateCode());
            return -1;
        }
    }
    // The loop also ends on a read error, and without this test a half-read file would pass for a
    // complete list.
    if (ferror(fp.get())) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) read failed!! err=[%s]\n", kFunc, __LINE__, strerror(EIO));
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    // Both lists leave sorted mode before the merge; the guard repeats this on the early returns.
    VLIBCSzListSort(*ppUsers, SZLIST_UNSORTED);
    VLIBCSzListSort(*ppDomain, SZLIST_UNSORTED);
    if (homes && (*ppDomain)->nItem > 0 && !VLIBCSzListOr(ppUsers, *ppDomain, 0)) {
        VEMO_LOG_RAW(LOG_ERR, "%s(%d) VLIBCSzListPush failed!! err=[%d]", kFunc, __LINE__, VLIBCErrorStateCode());
        return -1;
    }
    return (*ppUsers)->nItem;
}

}  // namespace

extern "C" int ftputil_chroot_user_enum(SzList **ppUsers)
try {
    if (!ppUsers || !*ppUsers) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    return Enumerate(ppUsers);
}
VEMO_GUARD_END(-1)
