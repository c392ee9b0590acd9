// VEMOShareDBDump: rewrites smb.conf whole from the share database.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <map>
#include <set>
#include <utility>

#include "private/vemo_bdb_source.h"
#include "private/vemo_bdb_sync.h"
#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_share.h"
#include "vemo_share_db_file.h"

namespace {

const char *YesNo(bool b) { return b ? "yes" : "no"; }

// "nobody,<list>,nobody", or "nobody,nobody" for an empty list.
void PutList(std::string &out, const char *szKey, const char *szList)
{
    out += '\t';
    out += szKey;
    out += "=nobody,";
    if (szList && *szList) {
        out += szList;
        out += ',';
    }
    out += "nobody\n";
}

void PutLine(std::string &out, const char *szKey, const char *szValue)
{
    out += '\t';
    out += szKey;
    out += '=';
    out += szValue;
    out += '\n';
}

bool ReservedSectionDump(std::string &out, const void *pValue, size_t cbValue)
{
    if (!VEMO_ARG_OK(NULL != pValue, 0)) return false;
    SzList *pList = VLIBCListDBUnpack(pValue, cbValue);
    if (!pList) {
        VEMO_LOG("errno=%d VLIBCListDBUnpack() failed!!", VLIBCErrorStateCode());
        return false;
    }
    for (int i = 0; i < pList->nItem; ++i) {
        const char *szItem = VLIBCSzListGet(pList, i);
        if (0 == i) {
            out += '[';
            out += szItem;
            out += "]\n";
        } else {
            out += '\t';
            out += szItem;
            out += '\n';
        }
    }
    VLIBCSzListFree(pList);
    return true;
}

bool GeneralSectionDump(std::string &out, const void *pValue, size_t cbValue, VEMOSHARE *&pShare)
{
    if (!VEMO_ARG_OK(NULL != pValue, 0)) return false;
    if (VEMOShareDBUnPack(pValue, cbValue, &pShare) < 0) {
        VEMO_LOG("VEMOShareDBUnPack() failed!! vemoerr=0x%04X", VLIBCErrorStateCode());
        return false;
    }
    const VEMOSHARE &s = *pShare;
    std::string valid;
    if (*s.szROList && *s.szRWList) valid = std::string(s.szROList) + "," + s.szRWList;
    else valid = *s.szROList ? s.szROList : s.szRWList;
    if (RemoveSameUsers(valid.data()) < 0) {
        VEMO_LOG("RemoveSameUsers() failed! vemoerr=0x%04X, szUserList=[%s]", VLIBCErrorStateCode(), valid.c_str());
        return false;
    }
    valid.resize(std::strlen(valid.c_str()));
    char szGuest[32], szWriteable[32];
    if (ShareFTypeSetToConf(s.fType, szGuest, szWriteable, sizeof szGuest, sizeof szWriteable) < 0) {
        VEMO_LOG("ShareFTypeSetToConf() failed! vemoerror=0x%04X, session[%s], fType=%d", VLIBCErrorStateCode(),
                 s.szName, s.fType);
        return false;
    }
    // A double quote would end the quoted comment early.
    std::string comment(s.szComment);
    for (char &c : comment)
        if ('"' == c) c = '\'';

    out += '[';
    out += s.szName;
    out += "]\n";
    if (s.status & VEMO_SHARE_STATUS_FORBIDDEN) {
        PutList(out, "forbidden", s.szNoAccessList);
        out += "\tinvalid users=nobody,@users,nobody\n";
    } else {
        PutList(out, "invalid users", s.szNoAccessList);
    }
    PutList(out, "valid users", valid.c_str());
    out += "\tcomment=\"" + comment + "\"\n";
    PutLine(out, "path", s.szPath);
    PutLine(out, "guest ok", szGuest);
    if (s.status & VEMO_SHARE_STATUS_ENCRYPTED) {
        const bool locked = s.status & VEMO_SHARE_STATUS_LOCKED;
        const bool browse = s.fBrowseable != 0;
        PutLine(out, "browseable", locked ? "no" : YesNo(browse));
        PutLine(out, "encryption", locked ? (browse ? "show" : "no") : (browse ? "yes" : "hide"));
        if (s.status & VEMO_SHARE_STATUS_AUTODECRYPT) out += "\tautodecrypt=yes\n";
        out += 16 == s.lenEncKey ? "\tlenEncKey=16\n" : "\tlenEncKey=32\n";
    } else {
        PutLine(out, "browseable", YesNo(s.fBrowseable != 0));
    }
    PutLine(out, "fileindex", YesNo(s.status & VEMO_SHARE_STATUS_FILEINDEX));
    PutLine(out, "mediaindex", YesNo(s.status & VEMO_SHARE_STATUS_MEDIAINDEX));
    PutLine(out, "edit vemoacl", YesNo(s.status & VEMO_SHARE_STATUS_EDIT_ACL));
    PutLine(out, "enable recycle bin", YesNo(s.status & VEMO_SHARE_STATUS_RECYCLE_BIN));
    PutLine(out, "recycle bin admin only", YesNo(s.status & VEMO_SHARE_STATUS_RECYCLE_BIN_ADMIN));
    PutLine(out, "hide unreadable", YesNo(s.status & VEMO_SHARE_STATUS_HIDE_UNREADABLE));
    PutLine(out, "ftp disable list", YesNo(s.ftpFlags & VEMO_SHARE_FTP_NO_LIST));
    PutLine(out, "ftp disable modify", YesNo(s.ftpFlags & VEMO_SHARE_FTP_NO_MODIFY));
    PutLine(out, "ftp disable download", YesNo(s.ftpFlags & VEMO_SHARE_FTP_NO_DOWNLOAD));
    PutList(out, "read list", s.szROList);
    PutList(out, "write list", s.szRWList);
    PutLine(out, "writeable", szWriteable);
    return true;
}

// The sections rendered by the last dump of this process, by the raw
// database key, in the database's own order (the B-tree's: bytes, then
// length): the record's bytes and the text they gave. A section's text
// follows from its key and its bytes alone, so a record whose bytes are
// those of last time gets last time's text; any other is rendered anew.
struct RenderedSection {
    std::string value;
    std::string text;
};
using RenderCache = std::map<std::string, RenderedSection>;
RenderCache g_rendered;

// The text of one record into section.text; false on failure (logged).
bool RenderSection(const std::string &key, const void *pValue, size_t cbValue, RenderedSection &section,
                   VEMOSHARE *&pShare)
{
    if ('#' == key[0]) {
        // Reserved sections.
        if (!ReservedSectionDump(section.text, pValue, cbValue)) {
            VEMO_LOG("ReservedSectionDump() failed! key=%s, vemoerr=0x%04X", key.c_str(), VLIBCErrorStateCode());
            return false;
        }
    } else if (!GeneralSectionDump(section.text, pValue, cbValue, pShare)) {
        VEMO_LOG("GeneralSectionDump() failed!! key=%s, vemoerr=0x%04X", key.c_str(), VLIBCErrorStateCode());
        return false;
    }
    section.value.assign(static_cast<const char *>(pValue), pValue ? cbValue : 0);
    return true;
}

// The key as text: up to its first NUL.
std::string KeyText(const std::string &raw) { return std::string(raw.c_str()); }

bool Bookkeeping(const std::string &key) { return '#' == key[0] && VEMOShareSectionTypeGet(key.c_str() + 1) != 1; }

// Every record walked; false on any failure.
bool RenderAll(BdbHandle *pDb, std::string &out)
{
    RenderCache rendered;
    if (VLIBCBdbCursorSetType(pDb, BDB_CURSOR_FIRST) < 0) {
        VEMO_LOG("VLIBCBdbCursorSetType() failed, vemoerr=0x%04X", VLIBCErrorStateCode());
        return false;
    }
    void *pKey = nullptr, *pValue = nullptr;
    size_t cbKey = 0, cbValue = 0;
    VEMOSHARE *pShare = nullptr;
    bool first = true, ok = true;
    while (ok) {
        if (VLIBCBdbCursorGet(pDb, 0, &pKey, &cbKey, &pValue, &cbValue) < 0) {
            ok = VLIBCErrorStateCode() == VLIBERR_DB_END;
            break;
        }
        if (first) {
            first = false;
            if (VLIBCBdbCursorSetType(pDb, BDB_CURSOR_NEXT) < 0) {
                VEMO_LOG("VLIBCBdbCursorSetType() failed, vemoerr=0x%04X", VLIBCErrorStateCode());
                ok = false;
                break;
            }
        }
        if (!pKey || 0 == cbKey) {
            VEMO_LOG_PRI(LOG_WARNING, "VLIBCBdbCursorGet() get a NULL key!");
            continue;
        }
        std::string raw(static_cast<const char *>(pKey), cbKey);
        const std::string key = KeyText(raw);
        if (Bookkeeping(key)) continue;
        const std::string_view value(static_cast<const char *>(pValue), pValue ? cbValue : 0);
        auto last = g_rendered.find(raw);
        if (last != g_rendered.end() && pValue && last->second.value == value) {
            out += last->second.text;
            rendered.emplace_hint(rendered.end(), std::move(raw), std::move(last->second));
            continue;
        }
        RenderedSection section;
        if (!RenderSection(key, pValue, cbValue, section, pShare)) {
            ok = false;
            continue;
        }
        out += section.text;
        rendered.emplace_hint(rendered.end(), std::move(raw), std::move(section));
    }
    VEMOShareFree(pShare);
    VLIBCBdbDataFree(pKey);
    VLIBCBdbDataFree(pValue);
    // What this walk rendered is kept; the sections of records gone since
    // are dropped with the rest.
    if (ok) g_rendered.swap(rendered);
    else g_rendered.clear();
    return ok;
}

// Only the records this process changed since its last dump read again,
// the others from the texts of last time. False when a read fails (the
// caller walks them all).
bool RenderChanged(BdbHandle *pDb, const std::set<std::string> &keys, std::string &out)
{
    VEMOSHARE *pShare = nullptr;
    void *pValue = nullptr;
    size_t cbValue = 0;
    bool ok = true;
    for (const std::string &raw : keys) {
        const std::string key = KeyText(raw);
        if (Bookkeeping(key)) continue;
        if (VLIBCBdbGet(pDb, raw.data(), raw.size(), &pValue, &cbValue) < 0) {
            if (VLIBCErrorStateCode() != VLIBERR_NOT_FOUND) {
                ok = false;
                break;
            }
            g_rendered.erase(raw);
            continue;
        }
        RenderedSection &section = g_rendered[raw];
        section = RenderedSection();
        if (!RenderSection(key, pValue, cbValue, section, pShare)) {
            ok = false;
            break;
        }
    }
    VEMOShareFree(pShare);
    VLIBCBdbDataFree(pValue);
    if (!ok) {
        g_rendered.clear();
        return false;
    }
    size_t size = 0;
    for (const auto &entry : g_rendered) size += entry.second.text.size();
    out.reserve(out.size() + size);
    for (const auto &entry : g_rendered) out += entry.second.text;
    return true;
}

// The whole new smb.conf from the database; false on any failure.
bool Render(VEMO_SHARE_DB *pShareDb, std::string &out)
{
    std::set<std::string> keys;
    bool ok = vemo::ShareDbChangedKeys(pShareDb, &keys) && RenderChanged(pShareDb->pDb, keys, out);
    if (!ok) {
        out.clear();
        ok = RenderAll(pShareDb->pDb, out);
    }
    if (!ok || !vemo::ShareDbChangesSeen(pShareDb)) vemo::ShareDbChangesForget();
    return ok;
}

}  // namespace

extern "C" int VEMOShareDBDump(VEMO_SHARE_DB *pShareDb)
try {
    if (!VEMO_ARG_OK(NULL != pShareDb && NULL != pShareDb->pDb, 0)) return -1;
    std::string text;
    if (!Render(pShareDb, text)) return -1;
    // Until the sync time below is stored and written out, the file on
    // disk asks for a rebuild: a writer stopped or refused after this point
    // leaves no database that looks in step with smb.conf but differs
    // from it.
    if (!vemo::ShareDbMarkUnsure(pShareDb)) return -1;
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    options.create_apply_umask = false;
    struct stat st = {};
    options.placed = &st;
    int ret = vemo::RewriteFile(
        VEMO_SHARE_SMB_CONF,
        [&](vemo::RewriteStreams &s) { return s.Write(text) ? vemo::REWRITE_COMMIT : vemo::REWRITE_FAIL; }, options);
    if (ret != 1) {
        VEMO_LOG("failed to write %s, vemoerr=0x%04X", VEMO_SHARE_SMB_CONF, VLIBCErrorStateCode());
        return -1;
    }
    // The sync time is the time of the file now in place.
    if (st.st_ino == 0 && vemo::EntryStat(VEMO_SHARE_SMB_CONF, &st) != 0) {
        VEMO_LOG("stat() [%s] failed, errno=%d/%m", VEMO_SHARE_SMB_CONF, errno);
        VEMO_SET_ERR(VLIBERR_STAT);
    } else if (vemo::BdbSourceStampSet(pShareDb->pDb, st) < 0) {
        VEMO_LOG("VLIBCBdbConfSyncTimeSet() failed!! vemoerr=0x%04X", VLIBCErrorStateCode());
    } else if (vemo::BdbSync(pShareDb->pDb) < 0) {
        // Left asking for a rebuild, which reads the new smb.conf.
        VEMO_LOG("the share database could not be written out, vemoerr=0x%04X", VLIBCErrorStateCode());
    } else {
        return 0;
    }
    VEMO_LOG("ShareDbConfSyncTimeSet() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
    return -1;
}
VEMO_GUARD_END(-1)
