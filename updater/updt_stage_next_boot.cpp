// UPDTStageNextBoot: the next-boot staging is not part of this build yet;
// it fails like a staging that could not be done.
#include "private/vemo_log.h"
#include "updater/updt_report.h"
#include "updater/updt_stages.h"

extern "C" int UPDTStageNextBoot(const UPDTRunFlags *pFlags)
{
    (void)pFlags;
    VEMO_LOG("%s is not built yet", "UPDTStageNextBoot");
    return UPDT_ERR_STAGING;
}
