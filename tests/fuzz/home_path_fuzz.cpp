// Paths of files users name, as the home check reads them: an answer of 1
// always comes with a user and a home below /var/services/homes, and a
// result block given back again is reused.
#include <string.h>

#include <string>

#include "fuzz_kit.h"
#include "vemo_service_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string path(in.Rest());
    SERVICE_HOME_CHECK_RESULT *pResult = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        const int answer = service_home_path_check(path.c_str(), 0, 0, &pResult);
        if (answer == 1 &&
            (!pResult || !pResult->szUserName[0] || strncmp(pResult->szHomePath, SZ_SERVICE_HOMES_LINK "/", 20) != 0))
            __builtin_trap();
        if (pResult) {
            const char *pEnd = reinterpret_cast<const char *>(pResult) + pResult->cbSize;
            if (pResult->szHomePath + strlen(pResult->szHomePath) + 1 > pEnd) __builtin_trap();
        }
    }
    service_home_check_result_free(pResult);
    return 0;
}
