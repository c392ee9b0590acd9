// Old binary ring logs: the input is one old log file (header, begin and
// end offsets, records), converted into its text log.
#include <unistd.h>

#include "fuzz_kit.h"
#include "updater/migration/config_update_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::WriteInput("/usr/vemo/vemosdk/texts/enu/events",
                           "[11100000]\n11100001=\"Test @1\"\n11100002=\"@1 @2 @3 @4\"\n");
    vemo::fuzz::WriteInput("/var/log/vemosys.log", std::string_view(reinterpret_cast<const char *>(data), size));
    UpdateLogConvert();
    unlink("/var/log/vemosys.log");
    unlink("/var/log/vemolog/vemosys.log");
    return 0;
}
