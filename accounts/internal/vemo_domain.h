// Helpers shared by the domain join, its Samba and Kerberos steps and the
// domain lists: paths, tools, the password's environment, list splitting
// and the checks of texts that reach configuration files and arguments.
#ifndef VEMO_DOMAIN_H
#define VEMO_DOMAIN_H

#include <string>
#include <string_view>
#include <vector>

#include "private/vemo_dir_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_win_join.h"

namespace vemo::domain {

inline constexpr char kSmbConf[] = "/usr/vemo/etc/smb.conf";
inline constexpr char kSmbAds[] = "/usr/vemo/etc/smb.ads";
inline constexpr char kSmbInfoConf[] = "/usr/vemo/etc/smbinfo.conf";
inline constexpr char kPrivateDir[] = "/usr/vemo/etc/private";
inline constexpr char kLastJoinInfo[] = "/usr/vemo/etc/private/last_join_info";
inline constexpr char kWorkgroupFile[] = "/usr/vemo/etc/private/workgroup";
inline constexpr char kAdsInfo[] = "/usr/vemo/etc/private/adsinfo";
inline constexpr char kKdcIp[] = "/usr/vemo/etc/private/kdc_ip";
inline constexpr char kPdcIp[] = "/usr/vemo/etc/private/pdc_ip";
inline constexpr char kDomainInfo[] = "/usr/vemo/etc/private/domain_info";
inline constexpr char kTrustInfo[] = "/usr/vemo/etc/private/trust_domain_info";
inline constexpr char kDomainList[] = "/usr/vemo/etc/private/domain_list";
inline constexpr char kKrb5Conf[] = "/etc/krb5.conf";

inline constexpr char kNet[] = "/usr/vemo/bin/net";
inline constexpr char kNmblookup[] = "/usr/vemo/bin/nmblookup";
inline constexpr char kWbinfo[] = "/usr/vemo/bin/wbinfo";
inline constexpr char kSyncDcTime[] = "/usr/vemo/bin/vemosyncdctime";
inline constexpr char kDcTest[] = "/usr/vemo/bin/vemodctest";
inline constexpr char kKinit[] = "/usr/vemo/sbin/kinit";
inline constexpr char kSambaRc[] = "/usr/vemo/etc/rc.d/S80samba.sh";

// Text holding a secret: wiped when it goes.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view text) : text_(text) {}
    ~Secret() { Wipe(); }
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    std::string &text() { return text_; }
    const std::string &text() const { return text_; }
    void Wipe();

private:
    std::string text_;
};

// The environment of the one child that needs the password: PATH and
// PASSWD only; wiped when it goes.
class PasswordEnv {
public:
    explicit PasswordEnv(std::string_view password);
    ~PasswordEnv();
    PasswordEnv(const PasswordEnv &) = delete;
    PasswordEnv &operator=(const PasswordEnv &) = delete;
    const std::vector<std::string> *get() const { return &env_; }

private:
    std::vector<std::string> env_;
};

// The environment of children that need no password: PATH only, so that
// no secret of the caller's environment reaches them.
const std::vector<std::string> *PlainEnv();

// The text split at every ','; empty items kept or dropped.
std::vector<std::string> SplitList(std::string_view text, bool keep_empty);

// The text before its first ':' (a host without its port).
std::string CutPort(std::string_view entry);

// True when the text holds no control character and no '[' or ']', so that
// it cannot add lines or sections to a configuration file.
bool SafeConfText(std::string_view text);

// True when the text may stand as a positional argument of a tool: it does
// not begin with '-'.
bool SafeArgument(std::string_view text);

// The first line of a text without its line end (LF, and a CR before it).
std::string FirstLine(std::string_view text);
// A line without its line end.
std::string_view CutLineEnd(std::string_view line);

// The account of a request: the part after the first backslash and before
// the first '@'.
std::string CutAccount(std::string_view account);

// Runs a tool with the given options; the children of the domain code get
// PlainEnv() unless the options name another environment.
int Run(const std::vector<std::string> &argv, RunOptions opt = {});

// The text upper-cased within `cap` bytes; false when it cannot be.
bool Upper(std::string_view text, size_t cap, std::string &out);

// Copies text into a caller's buffer within its size (always terminated).
void CopyOut(char *buf, size_t size, std::string_view text);

// Records the error of a step when it has no code of its own.
void EnsureError(int code);

// Copies a regular file over another (its permission bits too; a link at
// either name is not followed). False when the copy failed.
bool CopyFile(const char *from, const char *to);

// ---- Domain lists -------------------------------------------------------

struct ListKind {
    const char *what;       // "user" or "group"
    const char *pid_file;   // "/tmp/domain_user.pid"
    const char *list_base;  // "/usr/vemo/etc/private/domain_user"
    const char *db_path;    // "/usr/vemo/etc/private/.db.domain_user"
};

// Kind 0 users, 1 groups; NULL for any other kind.
const ListKind *KindOf(int kind);

// The pid of the builder named by a pid file, trusted only when the file is
// root's own in /tmp (vemo::FixedFileTrusted: regular, one link, no write
// bit for others) naming a live pid above 1 that leads its own process
// group; 0 otherwise, after removing an untrusted file.
int TrustedBuilderPid(const char *pid_file);

// Writes this process's pid into the builder's pid file as root's own file
// (anything else at the name in /tmp is removed first). 0, or -1.
int WriteBuilderPid(const char *pid_file);

// True when something has the name (a link there counts, unfollowed).
bool Present(const char *path);

// Stops a running builder's process group and removes its pid file.
void StopBuilder(const char *pid_file);

// False (logged) for a domain name that cannot become a file or table
// name: one holding '/' or a control character, or beginning with '.'.
bool UsableDomainName(std::string_view name);

// False with 0xD900 when the box does not support trusted domains.
bool TrustDomainSupported();

// True when the trusted-domain file can be read: the box supports trusted
// domains, it is in an ADS domain and the file exists (its absence is
// logged at the caller's line).
bool TrustInfoReady(vemo::SourcePos where);

// Removes every file of the private directory whose name begins with
// `prefix`.
void RemoveByPrefix(std::string_view prefix);

}  // namespace vemo::domain

#endif
