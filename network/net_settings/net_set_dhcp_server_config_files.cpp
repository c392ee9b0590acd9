// net_set_dhcp_server_config_files: the DHCP-server files of dnsmasq for
// one interface and tag.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_net.h"
#include "network/vemo_netname.h"

namespace {

// A field of the record as a terminated text.
std::string Field(const char *szField, size_t cbField) { return std::string(szField, strnlen(szField, cbField)); }

// The longest dotted address has 15 characters, so the length limit turns away no valid one.
bool IsAddr(const std::string &text) { return text.size() < 20 && net_is_ip_addr(text.c_str()); }

// An empty text passes, which makes the domain optional; SetFiles then leaves its option line out.
bool IsDomain(const std::string &text)
{
    for (char c : text) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// True only when the rewrite reports 1. A created file gets exactly 0644, because the umask is not
// applied.
bool WriteNew(const std::string &path, const std::string &content)
{
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    options.create_apply_umask = false;
    if (vemo::RewriteFileContent(path.c_str(), content, options) == 1) return true;
    VEMO_LOG("Failed to open file [%s].", path.c_str());
    return false;
}

// Validates the record, builds the dnsmasq text in memory and only then touches the disk,
// returning 1 on success and 0 on failure. With blEnable at 0 only the .info file is written, and
// an existing .conf file stays as it is.
int SetFiles(const NET_DHCP_SERVER_CONF *pConf, int blEnable)
{
    if (!pConf) {
        VEMO_LOG("Bad parameters.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    const std::string szIf = Field(pConf->szIf, sizeof pConf->szIf);
    const std::string szTag = Field(pConf->szTag, sizeof pConf->szTag);
    // Both names are checked even when disabling, because they form the file names.
    if (!vemo::IsNetName(szIf.c_str(), vemo::kIfNameMax) || !vemo::IsNetName(szTag.c_str(), vemo::kDhcpTagMax)) {
        VEMO_LOG("Bad parameters.");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    std::string conf;
    if (blEnable) {
        // Every field becomes part of a dnsmasq option line: a line break
        // or a comma would add options of its own.
        const std::string start = Field(pConf->szStart, sizeof pConf->szStart);
        const std::string end = Field(pConf->szEnd, sizeof pConf->szEnd);
        const std::string router = Field(pConf->szRouter, sizeof pConf->szRouter);
        const std::string dns1 = Field(pConf->szDns1, sizeof pConf->szDns1);
        const std::string dns2 = Field(pConf->szDns2, sizeof pConf->szDns2);
        const std::string domain = Field(pConf->szDomain, sizeof pConf->szDomain);
        char szMask[20];
        // Copied because net_is_ip_mask rewrites the text in place; the normal form is what goes
        // into the range line.
        snprintf(szMask, sizeof szMask, "%s", Field(pConf->szMask, sizeof pConf->szMask).c_str());
        // Only the second DNS server and the domain may be empty. A domain as long as its whole
        // field had no terminator in the record and is refused.
        if (!IsAddr(start) || !IsAddr(end) || !IsAddr(router) || !IsAddr(dns1) || (!dns2.empty() && !IsAddr(dns2)) ||
            !net_is_ip_mask(szMask) || pConf->lease <= 0 || domain.size() >= sizeof pConf->szDomain ||
            !IsDomain(domain)) {
            VEMO_LOG("Bad parameters.");
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return 0;
        }
        char line[256];
        conf += "interface=" + szIf + "\n";
        // The range sets the tag on the clients it serves, and the option lines below match on
        // that same tag, so the two spellings must stay equal.
        snprintf(line, sizeof line, "dhcp-range=set:%s,%s,%s,%s,%d\n", szTag.c_str(), start.c_str(), end.c_str(),
                 szMask, pConf->lease);
        conf += line;
        conf += "dhcp-option=tag:" + szTag + ",option:router," + router + "\n";
        if (!domain.empty()) conf += "dhcp-option=tag:" + szTag + ",option:domain-search," + domain + "\n";
        // The line is put together in pieces so that a second server can follow a comma before the
        // line break.
        conf += "dhcp-option=tag:" + szTag + ",option:dns-server," + dns1;
        if (!dns2.empty()) conf += "," + dns2;
        conf += "\n";
    }

    // The directory has to exist before either file can be created in it.
    if (!vemo::DirMakePath(NET_DHCPD_DIR, 0755, true).valid()) {
        VEMO_LOG("Failed to mkdir [%s]", NET_DHCPD_DIR);
        VEMO_SET_ERR(VLIBERR_MKDIR);
        return 0;
    }
    // For szIf "eth0" and szTag "lan" the files are dhcpd-eth0-lan.info and dhcpd-eth0-lan.conf.
    const std::string base = std::string(NET_DHCPD_DIR "/dhcpd-") + szIf + "-" + szTag;
    if (!WriteNew(base + ".info", std::string("enable=\"") + (blEnable ? "yes" : "no") + "\"\n")) return 0;
    if (!blEnable) return 1;
    if (!WriteNew(base + ".conf", conf)) {
        VEMO_LOG("Failed to set config file of dhcp server [%s].", szIf.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

extern "C" int net_set_dhcp_server_config_files(const NET_DHCP_SERVER_CONF *pConf, int blEnable)
try {
    return SetFiles(pConf, blEnable);
}
VEMO_GUARD_END(0)
