// service_pppoe_conf_set: writes the PPPoE interface and account name into
// /etc/ppp/pppoe.conf and the account's secret into /etc/ppp/pap-secrets.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "vemo_daemon_ctrl.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

#include "private/vemo_dir_fd.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"

namespace {

const char kPppoeConf[] = "/etc/ppp/pppoe.conf";
const char kPapSecrets[] = "/etc/ppp/pap-secrets";
const char kPapSecretsTmp[] = "/etc/ppp/pap-secrets.tmp";

bool Terminated(const char *field, size_t size) { return memchr(field, '\0', size) != nullptr; }

// An interface name as the kernel takes it: 1 to 15 characters of letters,
// digits, '.', '_' and '-', and not "." or "..".
bool ValidInterface(const char *name)
{
    size_t len = strlen(name);
    if (len == 0 || len > 15 || !strcmp(name, ".") || !strcmp(name, "..")) return false;
    for (const char *p = name; *p; p++) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// pppoe.conf is read by the shell of the PPPoE tools, and pap-secrets is one
// line split at blanks and at the '*': the account name carries none of the
// characters that would change what either of them says.
bool ValidUser(const char *name)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++) {
        if (*p < 0x20 || *p == 0x7f) return false;
        if (strchr(" |&;<>()$`\\\"'*~", *p)) return false;
    }
    return true;
}

bool ValidSecret(const char *secret)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(secret); *p; p++)
        if (*p == '\n' || *p == '\r') return false;
    return true;
}

std::string Escape(const char *name)
{
    std::string stored;
    for (const char *p = name; *p; p++) {
        if (*p == '#') stored += '\\';
        stored += *p;
    }
    if (stored.size() > 511) stored.resize(511);
    return stored;
}

// Writes the one line of pap-secrets through a temporary file that is made
// with mode 0600 before anything is written into it.
int WriteSecrets(const std::string &user, const char *secret)
{
    vemo::EntryRemove(kPapSecretsTmp);
    int fd = vemo::EntryOpen(kPapSecretsTmp, O_WRONLY | O_CREAT | O_EXCL, 0600).release();
    if (fd < 0 || fchmod(fd, 0600) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to open tmp file to write PPPoE setting (%s)", __func__, __LINE__,
                     strerror(errno));
        if (fd >= 0) {
            close(fd);
            vemo::EntryRemove(kPapSecretsTmp);
        }
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    vemo::UniqueFile fp(fdopen(fd, "w"));
    if (!fp) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to open tmp file to write PPPoE setting (%s)", __func__, __LINE__,
                     strerror(errno));
        close(fd);
        vemo::EntryRemove(kPapSecretsTmp);
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (fprintf(fp.get(), "%s\t*\t%s\n", user.c_str(), secret) < 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to write PPPoE setting (%s)", __func__, __LINE__, strerror(errno));
        fp.reset();
        vemo::EntryRemove(kPapSecretsTmp);
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    if (fflush(fp.get()) != 0 || fsync(fileno(fp.get())) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to fflush PPPoE setting.(%s)", __func__, __LINE__, strerror(errno));
        fp.reset();
        vemo::EntryRemove(kPapSecretsTmp);
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    if (fclose(fp.release()) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to write PPPoE setting (%s)", __func__, __LINE__, strerror(errno));
        vemo::EntryRemove(kPapSecretsTmp);
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    if (VLIBCFileRename(kPapSecretsTmp, kPapSecrets) != 0) {
        VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to rename %s to %s (%s)", __func__, __LINE__, kPapSecretsTmp, kPapSecrets,
                     strerror(errno));
        vemo::EntryRemove(kPapSecretsTmp);
        VEMO_SET_ERR(VLIBERR_RENAME);
        return -1;
    }
    // The file now at the name is the temporary, made 0600 above.
    return 0;
}

}  // namespace

extern "C" int service_pppoe_conf_set(PPPOE_CONF conf)
{
    int ret = -1;
    if (!Terminated(conf.ETH, sizeof conf.ETH) || !ValidInterface(conf.ETH)) {
        VEMO_LOG("Invalid PPPoE interface name");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    } else if (!Terminated(conf.user, sizeof conf.user) || !ValidUser(conf.user)) {
        VEMO_LOG("Invalid PPPoE user name");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    } else if (!Terminated(conf.password, sizeof conf.password) || !ValidSecret(conf.password)) {
        VEMO_LOG("The PPPoE password is refused: longer than %zu characters or with a line break",
                 sizeof conf.password - 1);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
    } else {
        // The interface and the account name change in one rewrite.
        std::string stored = Escape(conf.user);
        SzHash *keys = VLIBCSzHashAlloc(1024);
        if (!keys || VLIBCSzHashSetValue(&keys, "ETH", conf.ETH) < 0 ||
            VLIBCSzHashSetValue(&keys, "USER", stored.c_str()) < 0 ||
            VLIBCFileSetKeys(kPppoeConf, keys, nullptr, "%s=%s\n") < 0)
            VEMO_LOG_RAW(LOG_ERR, "%s (%d) Failed to edit %s", __func__, __LINE__, kPppoeConf);
        else ret = WriteSecrets(stored, conf.password);
        VLIBCSzHashFree(keys);
    }
    explicit_bzero(conf.password, sizeof conf.password);
    return ret;
}
