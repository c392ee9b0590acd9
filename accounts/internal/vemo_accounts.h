// Helpers shared by the account sources: source-file lines, upper-cased
// keys, colon-separated fields and the cache file sets.
#ifndef VEMO_ACCOUNTS_H
#define VEMO_ACCOUNTS_H

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_group.h"
#include "vemo_user.h"
#include "vlibc_bdb.h"

namespace vemo::accounts {

// The sources of the caches.
inline constexpr char kPasswd[] = "/etc/passwd";
inline constexpr char kShadow[] = "/etc/shadow";
inline constexpr char kUserConf[] = "/etc/vemouser.conf";
inline constexpr char kSmbPasswd[] = "/usr/vemo/etc/private/smbpasswd";
inline constexpr char kAppPrivilege[] = "/etc/vemoappprivilege.conf";
inline constexpr char kLdapUser[] = "/usr/vemo/etc/private/ldap_user";
inline constexpr char kGroup[] = "/etc/group";
inline constexpr char kGroupDesc[] = "/etc/group_desc";
inline constexpr char kLdapGroup[] = "/usr/vemo/etc/private/ldap_group";
inline constexpr char kInfoConf[] = "/etc/vemoinfo.conf";
inline constexpr char kLogSet[] = "/usr/vemo/bin/vemologset1";

// The buffer a valid-user list upper-cases each of its names into.
inline constexpr size_t kValidUserNameCap = 493;

// Smallest size of a complete cache file.
inline constexpr long long kMinCacheFileSize = 8192;

// Calls `fn` for every line of the stream without its newline, with its
// number (from 1). `fn` returns false to stop. False on a read error
// (errno set), true at the end or when `fn` stopped.
bool ForEachLine(FILE *fp, const std::function<bool(std::string_view line, size_t number)> &fn);

// Calls `fn` for every line of the source `path` that is not a comment
// ('#'); `fn` returns false on a failure, which stops the walk (-1). -1 at
// the caller's position with 0x0900 when the file does not open, or 0x0B00
// on a read error, then logging "<read_fail>. errno=..." when given.
int ForEachSourceLine(const char *path, const char *read_fail,
                      const std::function<bool(std::string_view line, size_t number)> &fn, SourcePos pos);

// Logs that line `number` of the source `path` is left out of a cache and
// why (the line itself may hold a hash: never its text).
void SkipLine(const char *path, size_t number, const char *why);

// The UTF-8 upper-cased text into `out`, which must fit a buffer of `cap`
// bytes with its NUL. False (0x8000, or the core's code) when it holds a
// NUL byte, cannot be converted or does not fit.
bool UpperName(std::string_view text, size_t cap, std::string &out);

// The text split at every ':' (empty fields kept).
std::vector<std::string_view> SplitFields(std::string_view text, char sep = ':');

// "%016u" of the id, the key of the uid and gid files (17 bytes with its NUL).
std::string IdKey(uint32_t id);

// A value read from a cache file (VLIBCBdbGet) as text without the NUL the
// builds store. False with the wrapper's code.
bool GetText(BdbHandle *db, std::string_view key_with_nul, std::string &out);

// Stores text plus its NUL under the key (the key's bytes as given).
int SetText(BdbHandle *db, std::string_view key, std::string_view value);

// The 4-byte numbers of "#CURRENT_UID", "#CURRENT_GID" and
// "#VEMO@EXPIRE@TIME": little-endian, as the wrapper's bookkeeping records.
int SetU32(BdbHandle *db, std::string_view key, uint32_t value);
bool GetU32(BdbHandle *db, std::string_view key, uint32_t &value);

// True when "ldapbinded" of /etc/vemoinfo.conf is "yes" (any case).
bool LdapBound();

// Records the failure of an LDAP build in the event log.
void LogLdapBuildFailure();

// Runs the body with effective uid 0 (switching when needed, logging
// "Fail to seteuid(...)" on failure) and switches back.
class RootEuid {
public:
    explicit RootEuid(SourcePos pos);
    ~RootEuid();
    RootEuid(const RootEuid &) = delete;
    RootEuid &operator=(const RootEuid &) = delete;

private:
    SourcePos pos_;
    unsigned saved_;
    bool switched_ = false;
};

// The gid or uid index written in a comment line "#$<word>$<number>$" of
// a source: the number read last, stopping at the first one followed by
// '$'; -1 when the file holds none. False when the file cannot be opened.
bool ReadIdIndex(const char *path, const char *word, long long &index);

// The highest id key of an id file (cursor to its last record). False with
// 0x8000 (cursor), 0xB200 (read) or 0x4000 (not a number).
bool HighestIdKey(BdbHandle *db, uint32_t &id);

// Stores the next id of an id file under `key` ("#CURRENT_UID"): the index
// `word` of `path` when it lies in [low, high], else the highest id stored.
// Errors are recorded at the caller's position.
int NextIdBuild(BdbHandle *id, const char *path, const char *word, long long low, long long high, const char *key,
                SourcePos pos);

// Stores a name record for every "name:..." line of the LDAP list `path`
// (upper-cased name, at most `cap` bytes, to the name and `value_tail`) and
// the file's time. Logs at the caller's position: "fopen(%s) failed. <errno_word>%m"
// and "<what> build nothing" when no line was stored.
int LdapNamesBuild(BdbHandle *name, const char *path, size_t cap, const char *value_tail, const char *errno_word,
                   const char *what, SourcePos pos);

// What a valid-user list depends on besides its names and the caches'
// records: whether the caches are stale for domain names and whether
// domain users count at all (the box is in a domain and serves files).
// Asked once, it stands for every list normalised against the same caches
// at the same time (the group cache's build normalises one a group).
struct ValidUserState {
    bool userStale = false;
    bool groupStale = false;
    bool domainUsers = false;
};
ValidUserState ValidUserStateOf(VEMO_GROUP_DB *groups, VEMO_USER_DB *users);

// user_valid_user_list_build and VEMOUserGetValidUserList2 with the state
// given; NULL asks for it.
int ValidUserListBuild(const char **names, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *groups, VEMO_USER_DB *users,
                       const ValidUserState *state);
int ValidUserList(const char *list, char **ppOut, size_t *pcbOut, VEMO_GROUP_DB *groups, VEMO_USER_DB *users,
                  const ValidUserState *state);

// ---- Cache file sets ----------------------------------------------------

struct CacheFileSpec {
    const char *suffix;  // ".name.3810"
    bool duplicates;
    size_t slot;         // index of the handle in the set's struct
    const char *source;  // what a build fills it from (sizes its cache), or NULL
};

struct CacheSource {
    size_t slot;
    const char *path;
};

// What tells the user cache from the group cache.
struct CacheKind {
    const char *live_base;  // "/tmp/.db.user"
    const char *tmp_name;   // ".db.user.tmp"
    size_t slots;           // handles in the set
    std::vector<CacheFileSpec> open_order;
    std::vector<size_t> rename_order;  // indexes into open_order
    std::vector<CacheSource> sources;  // compared by the check
    bool root_euid_rename;
    int (*build)(BdbHandle **handles);
    const char *what;             // "user" or "group", for messages
    const char *rebuild_name;     // "VEMOUserDBRebuild"
    const char *open_files_name;  // "VEMOUserDBOpenFile"
    bool log_reopen_failure;
    // The lock bits (vlibc_lock.h) that writers of the sources take
    // exclusive; a rebuild renames its files into place holding them shared.
    int source_locks;
};

// The set's handles as an array (the set structs hold only handles).
template <typename Set>
BdbHandle **Handles(Set *set)
{
    return reinterpret_cast<BdbHandle **>(set);
}

// Allocates an empty set of the kind (0x0200 with the malloc message).
BdbHandle **AllocSet(const CacheKind &kind);
void CloseSet(const CacheKind &kind, BdbHandle **handles);

// -1, 0 or 1 as the open of one file; a file created is given a cache for
// its build from `source` (NULL: the library's default).
int OpenOne(BdbHandle **slot, const std::string &base, const char *suffix, bool duplicates, const char *live_base,
            const char *source = nullptr);
// Opens every file of the kind under base into *pHandles (the set it held
// is closed): -1 (NULL stored), 0, or 1 when a file was missing or created.
int OpenSet(const CacheKind &kind, BdbHandle ***pHandles, const std::string &base);
// VEMOUserDBOpenFile and its group twin.
int OpenFiles(const CacheKind &kind, BdbHandle ***pHandles, const char *base);
// VEMOUserDBRebuild and its group twin.
int Rebuild(const CacheKind &kind);
// user_db_check_and_rebuild and its group twin.
int CheckAndRebuild(const CacheKind &kind, BdbHandle ***pHandles);
// user_db_open and its group twin.
BdbHandle **OpenLive(const CacheKind &kind);

const CacheKind &UserCacheKind();
const CacheKind &GroupCacheKind();

}  // namespace vemo::accounts

#endif
