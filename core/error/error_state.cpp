// The one process-wide error record: last code, source file, source line.
#include "vlibc_error.h"

namespace {
int g_code = 0;
const char *g_file = nullptr;
int g_line = 0;
}  // namespace

extern "C" void VLIBCErrorStateSet(int code, const char *file, int line)
{
    g_code = code;
    g_file = file;
    g_line = line;
}

extern "C" void VLIBCErrorStateSetCode(int code)
{
    g_code = code;
    g_file = nullptr;
    g_line = 0;
}

extern "C" int VLIBCErrorStateCode(void) { return g_code; }
extern "C" const char *VLIBCErrorStateFile(void) { return g_file; }
extern "C" int VLIBCErrorStateLine(void) { return g_line; }
