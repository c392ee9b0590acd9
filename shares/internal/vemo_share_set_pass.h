// The steps of a share set, shared by VEMOShareSet (one change) and by the
// callers that change many stored shares at once: those take the smb.conf
// lock once, store every record, rewrite smb.conf and write the share map
// once, and run the "share_set" plug-ins around each change as VEMOShareSet
// does.
#ifndef VEMO_SHARE_SET_PASS_H
#define VEMO_SHARE_SET_PASS_H

#include <memory>
#include <string>
#include <vector>

#include "vemo_share.h"
#include "vemo_share_set.h"

namespace vemo {

struct ShareRecordDeleter {
    void operator()(VEMOSHARE *p) const { VEMOShareFree(p); }
};
using ShareRecordPtr = std::unique_ptr<VEMOSHARE, ShareRecordDeleter>;

// One change: a new share (no old name) or a stored one under its old name.
struct ShareSetChange {
    std::string oldName;  // empty for a new share
    bool create = false;
    ShareRecordPtr pOld;  // the stored record (none for a new share)
    ShareRecordPtr pNew;  // the record asked for, as checked
    const VEMO_COPY_OPTION *pOption = nullptr;
    // Filled by the steps.
    bool wantIndex = false, hadIndex = false, undoOff = false, undoStop = false;
    VEMO_SHARE_SET_PLUGIN *pRecord = nullptr;  // the plug-ins, once set up
    int ret = -1;
    int code = 0;           // the error code of a failed change
    std::string movedFrom;  // the old folder of a move to another volume, kept until smb.conf names the new one
    const char *OldName() const { return create ? nullptr : oldName.c_str(); }
};

// The request: checked and copied into change.pNew. False (error state
// set) when it is refused.
bool ShareSetRequest(ShareSetChange &change, const VEMOSHARE *pShare);

// The volume checks of a run of changes: an internal volume found usable
// once is not looked up again for the next share on it (what it answers
// follows from the volume's root alone); other volumes are looked up each
// time.
class ShareVolumeChecks {
public:
    // ShareSetVolumeCheck(szPath) == 1.
    bool Usable(const char *szPath);

private:
    std::vector<std::string> usable_;
};

// Both volumes of a change of a stored share can take it (checks: NULL,
// or those of the run). False (error state set) when not.
bool ShareSetVolumes(const ShareSetChange &change, ShareVolumeChecks *checks = nullptr);

// Indexing before the change, then the plug-ins' pre run. False when
// the change cannot go on (no room for the index; the plug-ins could not be
// set up): it ends with -1 and needs no more steps but ShareSetFinish.
bool ShareSetBefore(ShareSetChange &change);

// The changes stored, under one exclusive hold of the smb.conf lock:
// each record stored in turn until the first failure, smb.conf rewritten
// once, the share map and the Time Machine share followed. Every change
// gets its result in ret (-1 for those after the first failure). The index
// of the first change that failed, or changes.size().
size_t ShareSetStore(std::vector<ShareSetChange *> &changes);

// What follows a change that succeeded, the plug-ins' post run,
// and indexing put back after a failure.
void ShareSetFinish(ShareSetChange &change);

}  // namespace vemo

#endif
