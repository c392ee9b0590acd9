// UPDTSetProgress: the one line of the progress file.
#include <stdio.h>

#include "updater/reports/updt_report.h"

extern "C" int UPDTSetProgress(UPDTProgressStage stage, int percent)
{
    char line[64];
    snprintf(line, sizeof line, "%c:%d:      ", static_cast<char>(stage), percent);
    return UPDTWriteLockedFile(UPDT_PROGRESS_FILE, line, 1);
}
