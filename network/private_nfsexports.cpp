// Writers of the exports file layout.
#include "network/vemo_nfsexports.h"

#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"

namespace vemo {

namespace {

const char *FlavourName(int number)
{
    switch (number) {
    case EXPORTENT_SEC_SYS:
        return "sys";
    case EXPORTENT_SEC_KRB5:
        return "krb5";
    case EXPORTENT_SEC_KRB5I:
        return "krb5i";
    case EXPORTENT_SEC_KRB5P:
        return "krb5p";
    default:
        return nullptr;
    }
}

void AppendRanges(std::string &out, const char *szName, const EXPORTENT_ID_RANGE *p, int count)
{
    if (!p || count <= 0) return;
    out += szName;
    char buf[32];
    for (int i = 0; i < count; i++) {
        if (p[i].first == p[i].last) snprintf(buf, sizeof buf, "%d,", p[i].first);
        else snprintf(buf, sizeof buf, "%d-%d,", p[i].first, p[i].last);
        out += buf;
    }
}

}  // namespace

bool ExportsWritePath(std::string &out, const char *szPath)
{
    std::string escaped;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szPath); *p; p++) {
        unsigned char c = *p;
        if (c < 0x20 || c == 0x7f || c == ' ' || c == '"' || c == '\\' || c == '#') {
            char buf[8];
            snprintf(buf, sizeof buf, "\\%03o", c);
            escaped += buf;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    if (escaped.size() >= EXPORTENT_PATH_MAX) {
        VEMO_LOG("path too long for the exports file: %.64s...", szPath);
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return false;
    }
    out += "\n";
    out += escaped;
    return true;
}

bool ExportsWriteClient(std::string &out, const EXPORTENT &e)
{
    const char *host = e.szHost ? e.szHost : "";
    const bool quoted = !IsExportClient(host);
    if (quoted && !CanQuoteClient(host)) {
        VEMO_LOG("client pattern cannot be written for %s", e.szPath);
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    char buf[64];
    out += "\t";
    // Quoted, the parsers and exportfs read a blank, a tab or a closing
    // parenthesis of the pattern as its own, not as the end of the client.
    if (quoted) out += "\"";
    out += host;
    if (quoted) out += "\"";
    out += "(";
    out += (e.flags & EXPORTENT_READONLY) ? "ro," : "rw,";
    out += (e.flags & EXPORTENT_ASYNC) ? "async,no_wdelay," : "sync,no_wdelay,";
    if (e.flags & EXPORTENT_NOHIDE) out += "nohide,";
    if (e.flags & EXPORTENT_CROSSMOUNT) out += "crossmnt,";
    if (e.flags & EXPORTENT_INSECURE_PORT) out += "insecure,";
    out += (e.flags & EXPORTENT_ROOTSQUASH) ? "root_squash," : "no_root_squash,";
    if (e.flags & EXPORTENT_ALLSQUASH) out += "all_squash,";
    if (!(e.flags & EXPORTENT_NOSUBTREECHECK)) out += "subtree_check,";
    if (e.flags & EXPORTENT_NOAUTHNLM) out += "insecure_locks,";
    if (e.flags & EXPORTENT_NOACL) out += "noacl,";
    if (e.flags & EXPORTENT_FSID) {
        snprintf(buf, sizeof buf, "fsid=%d,", static_cast<int>(e.fsid));
        out += buf;
    }
    if (e.szUuid) out += std::string("fsid=") + e.szUuid + ",";
    if (e.szMountpoint) out += std::string("mountpoint") + (*e.szMountpoint ? "=" : "") + e.szMountpoint + ",";
    if (e.fslocMethod == EXPORTENT_FSLOC_REFER) {
        out += std::string("refer=") + (e.szFslocData ? e.szFslocData : "") + ",";
    } else if (e.fslocMethod == EXPORTENT_FSLOC_REPLICAS) {
        out += std::string("replicas=") + (e.szFslocData ? e.szFslocData : "") + ",";
    } else if (e.fslocMethod != EXPORTENT_FSLOC_NONE) {
        VEMO_LOG("unknown fsloc method for %s:%s", e.szHost ? e.szHost : "", e.szPath);
    }
    bool first = true;
    for (int i = 0; i < e.nSecFlavours && i < EXPORTENT_SEC_MAX; i++) {
        const char *szName = FlavourName(e.secFlavours[i]);
        if (!szName) continue;
        out += first ? "sec=" : ":";
        out += szName;
        first = false;
    }
    if (!first) out += ",";
    AppendRanges(out, "squash_uids=", e.pSquashUids, e.nSquashUids);
    AppendRanges(out, "squash_gids=", e.pSquashGids, e.nSquashGids);
    snprintf(buf, sizeof buf, "anonuid=%d,anongid=%d)", e.anonuid, e.anongid);
    out += buf;
    return true;
}

bool IsExportClient(const char *szClient)
{
    // An empty pattern would leave the options without a host, which the
    // exports format reads as options for every host; one that begins with
    // '-' would be read as the entry's default options.
    if (!*szClient || *szClient == '-') return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szClient); *p; p++) {
        if (*p < 0x20 || *p == 0x7f || strchr(" \t()#\"\\", *p)) return false;
    }
    return true;
}

bool CanQuoteClient(const char *szClient)
{
    if (!*szClient || *szClient == '-') return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szClient); *p; p++) {
        if (*p < 0x20 || *p == 0x7f || *p == '"' || *p == '(') return false;
    }
    return true;
}

bool ExportsWriteRules(std::string &out, const char *szPath, const VEMO_NFS_EXT_RULE *pRules)
{
    // Every rule is checked before anything is written. An empty path would
    // make the first client item read back as the path, exported to all.
    if (!szPath || !*szPath) {
        VEMO_LOG("Bad path: empty");
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    }
    for (const VEMO_NFS_EXT_RULE *r = pRules; r; r = r->pNext) {
        size_t len = strnlen(r->szClient, sizeof r->szClient);
        if (len == sizeof r->szClient || !IsExportClient(r->szClient)) {
            VEMO_LOG("Bad client pattern: %.64s", r->szClient);
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return false;
        }
        if (r->squash < NFS_SQUASH_NONE || r->squash > NFS_SQUASH_ROOT_GUEST) {
            VEMO_LOG("Bad squash value: %d", r->squash);
            VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
            return false;
        }
    }
    if (!ExportsWritePath(out, szPath)) return false;
    for (const VEMO_NFS_EXT_RULE *r = pRules; r; r = r->pNext) {
        EXPORTENT e;
        memset(&e, 0, sizeof e);
        e.szHost = const_cast<char *>(r->szClient);
        e.flags = EXPORTENT_NOSUBTREECHECK | EXPORTENT_NOAUTHNLM;
        if (!r->blWritable) e.flags |= EXPORTENT_READONLY;
        if (r->squash != NFS_SQUASH_NONE) e.flags |= EXPORTENT_ROOTSQUASH;
        if (!r->blSync) e.flags |= EXPORTENT_ASYNC;
        if (r->blInsecure == 1) e.flags |= EXPORTENT_INSECURE_PORT;
        e.anonuid = r->squash == NFS_SQUASH_ROOT ? 1024 : 1025;
        e.anongid = 100;
        if (r->blSys == 1) e.secFlavours[e.nSecFlavours++] = EXPORTENT_SEC_SYS;
        if (r->blKrb5 == 1) e.secFlavours[e.nSecFlavours++] = EXPORTENT_SEC_KRB5;
        if (r->blKrb5i == 1) e.secFlavours[e.nSecFlavours++] = EXPORTENT_SEC_KRB5I;
        if (r->blKrb5p == 1) e.secFlavours[e.nSecFlavours++] = EXPORTENT_SEC_KRB5P;
        if (!ExportsWriteClient(out, e)) return false;
    }
    return true;
}

}  // namespace vemo
