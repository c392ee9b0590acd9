// The share map written for many shares after one rewrite of smb.conf: the
// sections of smb.conf read once instead of once a share.
#ifndef VEMO_SHARE_MAP_H
#define VEMO_SHARE_MAP_H

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vemo_share.h"
#include "vlibc_szhash.h"

namespace vemo {

// The pairs of every section of a section file, read in one pass when
// first asked for.
class SmbConfSections {
public:
    explicit SmbConfSections(const char *szFile) : file_(szFile) {}
    // What VLIBCFileGetSection(file, szSection, ppHash) gives on the file as
    // it was at the first call: the pairs of the first section of that name
    // added to *ppHash, and the number of pairs in it afterwards; -1 when the
    // file cannot be read (0x0900 open, 0x0A00 read) or memory runs out.
    int Get(const char *szSection, SzHash **ppHash) const;

private:
    bool Load() const;
    const char *file_;
    mutable bool loaded_ = false, failed_ = false;
    mutable int code_ = 0;
    mutable std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> sections_;
};

// VEMOShareMapSet with the share's section taken from pConf (NULL: read from
// smb.conf). `rendered`: smb.conf was just written from pShare, so its
// section holds pShare's path (a share that needs no entry is then passed
// over without a read).
int ShareMapSetFrom(const char *szName, const VEMOSHARE *pShare, const char *szGuid, const SmbConfSections *pConf,
                    bool rendered);

}  // namespace vemo

#endif
