// VLIBCProcIsAliveByPidFile: does signal 0 reach the pid in the file?
#include "vlibc_proc.h"

extern "C" int VLIBCProcIsAliveByPidFile(const char *szPath)
{
    return VLIBCProcSignalByPidFile(szPath, 0) == 0 ? 1 : 0;
}
