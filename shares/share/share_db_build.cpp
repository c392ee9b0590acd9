// VEMOShareDBBuild: fills the share database from smb.conf.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "private/vemo_bdb_source.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_share.h"
#include "vemo_share_conf.h"
#include "vemo_share_info_reads.h"
#include "vlibc_file.h"
#include "vlibc_string.h"

namespace {

enum class Section { None, Skip, Reserved, Share };

struct Containers {
    SzList *pList = VLIBCSzListAlloc(512);
    SzHash *pHash = VLIBCSzHashAlloc(1024);
    SzList *pPair = VLIBCSzListAlloc(512);
    ~Containers()
    {
        VLIBCSzListFree(pList);
        VLIBCSzHashFree(pHash);
        VLIBCSzListFree(pPair);
    }
    bool ok() const { return pList && pHash && pPair; }
    void Reset()
    {
        VLIBCSzListReset(pList);
        VLIBCSzHashClear(pHash);
    }
};

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsComment(const char *sz) { return sz[0] == ';' || sz[0] == '#'; }

}  // namespace

extern "C" int VEMOShareDBBuild(FILE *fpConf, VEMO_SHARE_DB *pShareDb)
try {
    if (!VEMO_ARG_OK(NULL != fpConf && NULL != pShareDb && NULL != pShareDb->pDb, 0)) return -1;
    // The file's status before it is read: a change made while the build
    // reads is newer than what is recorded, and seen by the next check.
    struct stat st;
    if (fstat(fileno(fpConf), &st) != 0) {
        VEMO_LOG("fstat() failed!! errno=%d/%m", errno);
        VEMO_SET_ERR(VLIBERR_STAT);
        return -1;
    }
    Containers c;
    if (!c.ok()) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
    vemo::ShareCaches caches;
    // Every section asks the same settings keys: each is read once while
    // its file stays the one read.
    vemo::ShareInfoReadsOnce once;
    Section cur = Section::None;
    char szSection[495] = "";

    // Stores the section collected so far; false when the failure is
    // not the section's own and the build must stop.
    auto storePending = [&]() -> bool {
        if (cur != Section::Reserved && cur != Section::Share) return true;
        bool sectionFault = false;
        int kind = cur == Section::Reserved ? 1 : 0;
        if (vemo::ShareDBSetOneWith(pShareDb, c.pList, c.pHash, szSection, kind, caches, &sectionFault) < 0) {
            VEMO_LOG("ShareDBSetOne() failed! vemoerr=0x%04X", VLIBCErrorStateCode());
            return sectionFault;
        }
        return true;
    };
    auto dropSection = [&]() {
        VEMO_LOG("Failed to set section data. section[%s], vemoerr=0x%04X", szSection, VLIBCErrorStateCode());
        c.Reset();
        cur = Section::Skip;
    };

    std::string line;
    for (bool first = true; vemo::ReadLine(fpConf, line); first = false) {
        // An editor's UTF-8 byte-order mark before the first line is no
        // part of it ("[global]" is still the first section).
        if (first && line.compare(0, sizeof kUtf8Bom - 1, kUtf8Bom) == 0) line.erase(0, sizeof kUtf8Bom - 1);
        if (VLIBCFileIsSectionLine(line.c_str(), line.size())) {
            if (!storePending()) return -1;
            c.Reset();
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (ShareSectionNameParse(line.c_str(), szSection, sizeof szSection) < 0) {
                VEMO_LOG("Failed to parse section name[%s], vemoerr=0x%04X", line.c_str(), VLIBCErrorStateCode());
                cur = Section::Skip;
                continue;
            }
            if (VEMOShareSectionTypeGet(szSection) == 1) {
                cur = Section::Reserved;
                if (VLIBCSzListPush(&c.pList, szSection) < 0) {
                    VEMO_LOG("VLIBCSzListPush [%s] failed!! vemoerr=0x%04X", szSection, VLIBCErrorStateCode());
                    if (VLIBCErrorStateCode() == VLIBERR_OUT_OF_MEMORY) return -1;
                    cur = Section::Skip;
                }
            } else {
                cur = Section::Share;
            }
            continue;
        }
        if (cur == Section::None || cur == Section::Skip) continue;
        // Trimmed until nothing more comes off (a quoted line may hold
        // blanks inside its quotes), so that the line the dump writes
        // back reads as the same text.
        for (std::string before; before != line.c_str();) {
            before = line.c_str();
            VLIBCStrTrimSpace(line.data(), nullptr);
        }
        const char *szLine = line.c_str();
        if (cur == Section::Reserved) {
            if (VLIBCSzListPush(&c.pList, szLine) < 0) {
                if (VLIBCErrorStateCode() == VLIBERR_OUT_OF_MEMORY) return -1;
                dropSection();
            }
            continue;
        }
        // A blank line or a comment line of a share section says nothing.
        if ('\0' == szLine[0] || IsComment(szLine)) continue;
        VLIBCSzListReset(c.pPair);
        if (VLIBCStrSepPair(szLine, &c.pPair) < 0 || c.pPair->nItem != 2) {
            if (VLIBCErrorStateCode() == VLIBERR_OUT_OF_MEMORY) return -1;
            dropSection();
            continue;
        }
        if (VLIBCSzHashSetValue(&c.pHash, VLIBCSzListGet(c.pPair, 0), VLIBCSzListGet(c.pPair, 1)) < 0) return -1;
    }
    if (!storePending()) return -1;
    if (ferror(fpConf)) {
        VEMO_LOG("Fail to read the end of the file. errno=%d/%m", errno);
        VEMO_SET_ERR(VLIBERR_READ);
        return -1;
    }
    if (vemo::BdbSourceStampSet(pShareDb->pDb, st) < 0) {
        VEMO_LOG("VLIBCBdbConfSyncTimeSet() failed!! vemoerr=0x%04X", VLIBCErrorStateCode());
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
