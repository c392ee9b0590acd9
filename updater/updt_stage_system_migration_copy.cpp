// UPDTStageSystemMigrationCopy: the System-Migration copy is not part of
// this build yet; like its failures, that is only logged.
#include "private/vemo_log.h"
#include "updater/updt_stages.h"

extern "C" void UPDTStageSystemMigrationCopy(void)
{
    VEMO_LOG("%s is not built yet", "UPDTStageSystemMigrationCopy");
}
