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

// The pairs of every section of a section file, read in one pass.
class SmbConfSections {
public:
    // Reads the file; false (0x0900 open, 0x2100 read) when it cannot be read.
    bool Load(const char *szFile);
    // What VLIBCFileGetSection(file, szSection, ppHash) gives on the file as
    // it was read: the pairs of the first section of that name added to
    // *ppHash, and the number of pairs in it afterwards; -1 when memory runs
    // out.
    int Get(const char *szSection, SzHash **ppHash) const;

private:
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> sections_;
};

// VEMOShareMapSet with the share's section taken from pConf (NULL: read from
// smb.conf).
int ShareMapSetFrom(const char *szName, const VEMOSHARE *pShare, const char *szGuid, const SmbConfSections *pConf);

}  // namespace vemo

#endif
