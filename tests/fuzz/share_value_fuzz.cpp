// Stored share values as bytes: a value that unpacks must give a record
// whose texts are all readable and that packs and unpacks again.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "fuzz_kit.h"
#include "vemo_share.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exactly sized copy: any read past the value is seen.
    void *value = malloc(size ? size : 1);
    if (!value) return 0;
    memcpy(value, data, size);
    VEMOSHARE *share = nullptr;
    if (VEMOShareDBUnPack(value, size, &share) == 0) {
        size_t total = 0;
        for (const char *sz :
             {share->szName, share->szComment, share->szPath, share->szNoAccessList, share->szRWList, share->szROList})
            total += strlen(sz);
        (void)total;
        if (share->szName[0]) {
            void *again = VEMOShareDBPack(share);
            if (again) {
                const unsigned char *v = static_cast<const unsigned char *>(again);
                size_t cb = v[44] | v[45] << 8 | v[46] << 16 | static_cast<size_t>(v[47]) << 24;
                VEMOSHARE *copy = nullptr;
                if (VEMOShareDBUnPack(again, cb, &copy) != 0) abort();
                if (strcmp(copy->szName, share->szName) != 0 || strcmp(copy->szPath, share->szPath) != 0) abort();
                VEMOShareFree(copy);
                free(again);
            }
        }
        VEMOShareFree(share);
    }
    free(value);
    return 0;
}
