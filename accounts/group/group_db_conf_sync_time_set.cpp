// group_db_conf_sync_time_set: stamps the group cache files with the
// modification times of /etc/group and /etc/group_desc.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "private/vemo_bdb_source.h"
#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_accounts.h"
#include "vemo_group.h"

// Stamps the set's three cache files with the status of the sources they are filled from: the
// group stream's status goes to the id and name files, the description stream's to the desc file.
// A stream the caller leaves NULL is opened here and held by a local owner, while one passed in
// stays the caller's. The walk ends at the first failure, and files stamped before it keep their
// new stamps.
extern "C" int group_db_conf_sync_time_set(VEMO_GROUP_DB *pDb, FILE *fpGroup, FILE *fpGroupDesc)
{
    using namespace vemo::accounts;
    if (!VEMO_ARG_OK(NULL != pDb && NULL != pDb->pName && NULL != pDb->pId && NULL != pDb->pDesc, 0)) return -1;
    vemo::UniqueFile ownGroup, ownDesc;
    if (!fpGroup) {
        ownGroup.reset(vemo::OpenTextFile(kGroup));
        fpGroup = ownGroup.get();
    }
    if (!fpGroupDesc) {
        ownDesc.reset(vemo::OpenTextFile(kGroupDesc));
        fpGroupDesc = ownDesc.get();
    }
    if (!fpGroup || !fpGroupDesc) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    struct Stamp {
        FILE *fp;
        const char *path;
        BdbHandle *db;
    } stamps[] = {{fpGroup, kGroup, pDb->pId}, {fpGroup, kGroup, pDb->pName}, {fpGroupDesc, kGroupDesc, pDb->pDesc}};
    for (const Stamp &s : stamps) {
        struct stat st;
        // The open stream is asked rather than the path, so a file renamed over the name meanwhile
        // is not the one recorded.
        if (fstat(fileno(s.fp), &st) != 0) {
            VEMO_LOG("stat [%s] failed!! errno=%d/%m", s.path, errno);
            VEMO_SET_ERR(VLIBERR_STAT);
            return -1;
        }
        if (vemo::BdbSourceStampSet(s.db, st) != 0) {
            VEMO_LOG("VLIBCBdbConfSyncTimeSet() failed!! vemoerr=0x%04X", VLIBCErrorStateCode());
            return -1;
        }
    }
    return 0;
}
