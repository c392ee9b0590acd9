// Helpers of the domain code: secrets, environments, lists and text checks.
#include <string.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vemo_accounts.h"
#include "vemo_domain.h"

namespace vemo::domain {

namespace {
// Building blocks shared by the domain code: wiping passwords, making environments for child
// programs, cutting and checking texts, running tools. Most of the text helpers return copies, but
// CutLineEnd returns a view into the caller's text, which must outlive it. Both PasswordEnv and
// PlainEnv start from this fixed PATH, and Run falls back to PlainEnv when the caller names no
// environment.
constexpr char kPath[] = "PATH=/usr/vemo/bin:/usr/vemo/sbin:/usr/bin:/bin:/usr/sbin:/sbin";
}

void Secret::Wipe()
{
    // Has to come before clear, which only resets the length and leaves the bytes in memory;
    // explicit_bzero isn't optimised away as a plain memset can be.
    if (!text_.empty()) explicit_bzero(text_.data(), text_.size());
    text_.clear();
}

PasswordEnv::PasswordEnv(std::string_view password)
{
    env_.emplace_back(kPath);
    std::string pass;
    // 7 is the length of "PASSWD="; with the full size reserved, the append doesn't reallocate and
    // leave part of the password in a freed block.
    pass.reserve(7 + password.size());
    pass.append("PASSWD=").append(password);
    env_.push_back(std::move(pass));
}

PasswordEnv::~PasswordEnv()
{
    for (std::string &e : env_) explicit_bzero(e.data(), e.size());
}

const std::vector<std::string> *PlainEnv()
{
    // Static, so the returned pointer stays valid after the call.
    static const std::vector<std::string> env{kPath};
    return &env;
}

std::vector<std::string> SplitList(std::string_view text, bool keep_empty)
{
    std::vector<std::string> out;
    for (;;) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        // "a,,b" gives "a" and "b", or "a", "" and "b" with keep_empty; an empty text gives no
        // item, or one empty item with keep_empty.
        if (keep_empty || !item.empty()) out.emplace_back(item);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string CutPort(std::string_view entry) { return std::string(entry.substr(0, entry.find(':'))); }

bool SafeConfText(std::string_view text)
{
    for (unsigned char c : text) {
        // A line break could start a new setting and a bracket a new section. The bytes are
        // unsigned, so UTF-8 bytes from 0x80 up pass.
        if (c < 0x20 || c == 0x7f || c == '[' || c == ']') return false;
    }
    return true;
}

bool SafeArgument(std::string_view text) { return text.empty() || text[0] != '-'; }

std::string_view CutLineEnd(std::string_view line)
{
    // The order matters: for "abc\r\n" the '\r' is last only once the '\n' is gone.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::string FirstLine(std::string_view text) { return std::string(CutLineEnd(text.substr(0, text.find('\n')))); }

std::string CutAccount(std::string_view account)
{
    // "CORP\bob@REALM" gives "bob", and a plain "bob" stays as it is.
    size_t slash = account.find('\\');
    if (slash != std::string_view::npos) account.remove_prefix(slash + 1);
    return std::string(account.substr(0, account.find('@')));
}

int Run(const std::vector<std::string> &argv, RunOptions opt)
{
    if (!opt.env) opt.env = PlainEnv();
    return RunCommand(argv, opt);
}

bool Upper(std::string_view text, size_t cap, std::string &out) { return accounts::UpperName(text, cap, out); }

void CopyOut(char *buf, size_t size, std::string_view text)
{
    if (!buf || size == 0) return;
    // One byte is kept for the terminator: "abcd" into a size of 4 becomes "abc".
    size_t n = text.size() < size ? text.size() : size - 1;
    memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

bool CopyFile(const char *from, const char *to)
{
    std::string fromName, toName;
    UniqueFd fromDir = DirOpenParent(from, &fromName);
    UniqueFd toDir = fromDir.valid() ? DirOpenParent(to, &toName) : UniqueFd();
    return toDir.valid() && FileCopyAt(fromDir.get(), fromName.c_str(), toDir.get(), toName.c_str()) == 0;
}

void EnsureError(int code)
{
    // Sets the general code only if no step before it has left a more exact one.
    if (VLIBCErrorStateCode() == 0) VEMO_SET_ERR(code);
}

}  // namespace vemo::domain
