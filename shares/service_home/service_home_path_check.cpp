// service_home_path_check: whether a path lies in a user's home folder, and
// whose.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "private/vemo_guarded.h"
#include "vemo_service_home.h"
#include "vemo_share.h"
#include "vemo_user.h"

namespace {

// Splits a path into folders, finds where the homes share ends, and reads the owner's name and
// home from the folders after it. The owner then goes through a temporary hash into the caller's
// result block, where the service, account and expiry checks add their findings. A return of 1
// means a home, 0 not a home and -1 an error. A 0 can come with a filled result or, when no owner
// could be derived, with *ppResult untouched.
constexpr size_t kMaxPath = 4094;
// The deepest layout needs exactly six: USB volume, its subfolder, share, domain folder, number
// folder and user folder.
constexpr size_t kMaxComponents = 6;

bool StartsWith(const std::string &text, const char *szPrefix)
{
    // A text shorter than the prefix compares unequal, so short names need no length check.
    return text.compare(0, strlen(szPrefix), szPrefix) == 0;
}

// A number and nothing after it, as sscanf "%d%c" reads one field.
bool IsNumberAlone(const std::string &text)
{
    int n;
    char c;
    // "12" converts one field, "12x" converts two, and an empty text gives EOF, so just the first
    // passes.
    return sscanf(text.c_str(), "%d%c", &n, &c) == 1;
}

// The first components of the path between its '/'s, empty ones skipped.
std::vector<std::string> Components(const char *szPath)
{
    std::vector<std::string> parts;
    const char *p = szPath;
    while (*p && parts.size() < kMaxComponents) {
        while (*p == '/') ++p;
        const char *pEnd = strchrnul(p, '/');
        // Repeated or trailing slashes leave pEnd equal to p and add nothing, so
        // "//volume1/homes/" gives "volume1" and "homes".
        if (pEnd > p) parts.emplace_back(p, pEnd);
        p = pEnd;
    }
    return parts;
}

struct HomeOwner {
    std::string user;
    std::string home;
    int type = 0;
};

// The owner of the home whose folders start at parts[first]; false when the
// folders do not form a home layout.
bool DeriveOwner(const std::vector<std::string> &parts, size_t first, HomeOwner *pOwner)
{
    if (first >= parts.size()) return false;
    const std::string &top = parts[first];
    const bool blDomain = StartsWith(top, "@DH-");
    const bool blLdap = StartsWith(top, "@LH-");
    // A local home is one folder named after the user, so nothing below it is looked at:
    // "/volume1/homes/amy/docs" gives user "amy".
    if (!blDomain && !blLdap) {
        pOwner->user = top;
        pOwner->home = std::string(SZ_SERVICE_HOMES_LINK "/") + top;
        pOwner->type = VEMO_USER_LOCAL;
        return true;
    }
    // Both prefixes are four characters long, so what follows is the domain.
    const std::string domain = top.substr(4);
    if (domain.empty() || first + 2 >= parts.size()) return false;
    const std::string &bucket = parts[first + 1];
    const std::string &folder = parts[first + 2];
    if (!IsNumberAlone(bucket)) return false;
    // The last dash splits name from number, so user names may hold dashes: "mary-ann-1104" gives
    // "mary-ann".
    const size_t dash = folder.rfind('-');
    if (dash == std::string::npos || dash == 0 || !IsNumberAlone(folder.substr(dash + 1))) return false;
    const std::string user = folder.substr(0, dash);
    pOwner->home = std::string(SZ_SERVICE_HOMES_LINK "/") + top + "/" + bucket + "/" + folder;
    // With "@DH-CORP/0/amy-1104" the user becomes "CORP\amy"; with "@LH-CORP" in its place,
    // "amy@CORP".
    if (blDomain) {
        pOwner->user = domain + "\\" + user;
        pOwner->type = VEMO_USER_DOMAIN;
    } else {
        pOwner->user = user + "@" + domain;
        pOwner->type = VEMO_USER_LDAP;
    }
    return true;
}

struct ShareDeleter {
    void operator()(VEMOSHARE *p) const { VEMOShareFree(p); }
};
struct UserDeleter {
    void operator()(VEMOUSER *p) const { user_free(p); }
};

// Decides whether the volume part of the path leads into the homes share;
// *pNext gets the index of the first component after it. -1 on error.
int InsideHomes(const std::vector<std::string> &parts, int blCheckShare, size_t *pNext)
{
    if (!StartsWith(parts[0], "volume")) {
        *pNext = 3;
        const std::string joined = "/" + parts[0] + "/" + parts[1] + "/" + parts[2];
        return StartsWith(joined, SZ_SERVICE_HOMES_LINK) ? 1 : 0;
    }
    const bool blUsb = StartsWith(parts[0], "volumeUSB");
    // The share is the second folder on an ordinary volume and the third on a USB one, so
    // "/volume1/homes/amy" has its owner at index 2.
    const size_t share = blUsb ? 2 : 1;
    *pNext = share + 1;
    if (share >= parts.size()) return 0;
    // Without the share check the folder name alone decides, and the share database is not asked.
    if (!blCheckShare) return StartsWith(parts[share], "homes") ? 1 : 0;

    VEMOSHARE *pRaw = nullptr;
    if (VEMOShareGet("homes", &pRaw) != 0) {
        // A missing homes share is an answer, not an error: no path can lie in it.
        if (VLIBCErrorStateCode() == VLIBERR_SHARE_NOT_FOUND) return 0;
        VEMO_LOG_ERRSTATE("VEMOShareGet() failed! ");
        return -1;
    }
    std::unique_ptr<VEMOSHARE, ShareDeleter> pShare(pRaw);
    std::string folder = "/" + parts[0] + "/" + parts[1];
    if (blUsb) folder += "/" + parts[2];
    return StartsWith(folder, pShare->szPath) ? 1 : 0;
}

}  // namespace

// Checks the arguments, derives the owner, fills *ppResult and then gives the verdict. The caller
// releases the block with service_home_check_result_free, also after a 0 or a late -1 that left
// one there.
extern "C" int service_home_path_check(const char *szPath, int blCheckShare, int blCheckUser,
                                       SERVICE_HOME_CHECK_RESULT **ppResult)
try {
    if (!VEMO_ARG_OK(((void *)0) != szPath, 0)) return -1;
    if (!VEMO_ARG_OK('/' == *szPath, 0)) return -1;
    if (!VEMO_ARG_OK(NULL != ppResult, 0)) return -1;
    if (strlen(szPath) > kMaxPath) {
        VEMO_LOG("Input length larget than VEMO_MAXPATH! (errno=%m)");
        VEMO_SET_ERR(VLIBERR_NAME_TOO_LONG);
        return -1;
    }
    const std::vector<std::string> parts = Components(szPath);
    // Even the shortest home path has three parts: volume, share and user folder.
    if (parts.size() <= 2) return 0;

    size_t next = 0;
    const int inside = InsideHomes(parts, blCheckShare, &next);
    if (inside < 0) return -1;
    HomeOwner owner;
    // A path outside homes still gets this far, so its result is filled before 0 is returned.
    if (!DeriveOwner(parts, next, &owner)) return 0;

    SzHash *pConf = VLIBCSzHashAlloc(512);
    if (!pConf) {
        VEMO_LOG_ERRSTATE("Fail to allocate config hash!");
        return -1;
    }
    const bool blFilled = VLIBCSzHashSetValue(&pConf, SZK_SERVICE_HOME_USER_NAME, owner.user.c_str()) >= 0 &&
                          VLIBCSzHashSetValue(&pConf, SZK_SERVICE_HOME_HOME_PATH, owner.home.c_str()) >= 0;
    const int made = blFilled ? service_home_check_result_alloc(ppResult, pConf) : -1;
    // The block holds its own copies of both strings, so the hash can go before the result is
    // used.
    VLIBCSzHashFree(pConf);
    if (made != 0) {
        VEMO_LOG_ERRSTATE("Fail to allocate check result!");
        return -1;
    }
    // Read *ppResult again, as the allocation may have moved a reused block.
    SERVICE_HOME_CHECK_RESULT *pResult = *ppResult;
    pResult->blCheckShare = blCheckShare;
    pResult->blCheckUser = blCheckUser;
    pResult->userType = owner.type;
    pResult->blHomeEnabled = service_user_home_is_enabled(owner.type, nullptr);
    pResult->blExpired = 0;

    bool blNotHome = !inside;
    if (blCheckShare == 1 && !pResult->blHomeEnabled) blNotHome = true;
    if (blCheckUser == 1) {
        VEMOUSER *pRaw = nullptr;
        if (user_get(pResult->szUserName, &pRaw) != 0) {
            // An unknown user means no home; any other lookup failure is an error, because the
            // question stays open.
            if (VLIBCErrorStateCode() != VLIBERR_USER_NOT_FOUND) return -1;
            blNotHome = true;
        } else {
            std::unique_ptr<VEMOUSER, UserDeleter> pUser(pRaw);
            // Expiry is only reported in the result; it does not change the return value.
            if (user_check_expired(pUser->expireDay) == 1) pResult->blExpired = 1;
            // The account's recorded home must equal the derived path exactly; a null one counts
            // as empty and so never matches.
            if (strcmp(pResult->szHomePath, pUser->szHome ? pUser->szHome : "") != 0) blNotHome = true;
        }
    }
    return blNotHome ? 0 : 1;
}
VEMO_GUARD_END(-1)
