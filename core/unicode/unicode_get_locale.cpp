// VLIBCUnicodeGetLocale: the collation locale of the process and its check.
#include <string.h>

#include "private/vemo_log.h"
#include "vlibc_unicode.h"

namespace {

// The system never sets the locale: the empty text selects ICU's root locale.
const char g_szLocale[] = "";
bool g_blChecked = false;

const char *const kLocales[] = {
    "", "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh__PINYIN", "zh_TW_STROKE",
};

}  // namespace

extern "C" int VLIBCUnicodeGetLocale(const int *pRecheck, const char **ppszLocale)
{
    if (ppszLocale) *ppszLocale = g_szLocale;
    if ((!pRecheck || !*pRecheck) && g_blChecked) return 1;
    for (const char *locale : kLocales) {
        if (strcmp(g_szLocale, locale) == 0) {
            g_blChecked = true;
            return 1;
        }
    }
    VEMO_SET_ERR(VLIBERR_NOT_FOUND);
    return -1;
}
