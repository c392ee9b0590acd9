// log_event_text_get: an event's text with its placeholders filled.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_eventlog.h"
#include "vlibc_file.h"
#include "vlibc_szhash.h"

namespace {

// Templates by event id, misses remembered as empty values; lives as long
// as the process.
SzHash *g_cache = nullptr;

// Loads the section into the cache; false (logged) when nothing came of it.
bool LoadSection(const char *szPath, const char *szSection)
{
    if (VLIBCFileGetSection(szPath, szSection, &g_cache) <= 0) {
        VEMO_LOG_RAW(LOG_ERR, "section %s not found in %s", szSection, szPath);
        return false;
    }
    return true;
}

}  // namespace

// Looks the id up in the cache and loads its section on a miss. The result is a new string that
// the caller frees, or null when there is no text.
extern "C" char *log_event_text_get(unsigned int eventId, const char *szLang, const char *szText1, const char *szText2,
                                    const char *szText3, const char *szText4)
{
    if (!szLang) return nullptr;
    char szPath[128];
    snprintf(szPath, sizeof szPath, "%s%s/events", LOG_EVENT_TEXT_DIR, szLang);
    char szKey[16], szSection[16];
    snprintf(szKey, sizeof szKey, "%lX", (unsigned long)eventId);
    // The upper 12 bits of the id name the section: 0x11123456 has the key "11123456" in section
    // "11100000".
    snprintf(szSection, sizeof szSection, "%lX", (unsigned long)(eventId & 0xFFF00000U));

    const char *szTemplate = nullptr;
    if (!g_cache) {
        g_cache = VLIBCSzHashAlloc(2048);
        if (!g_cache) {
            VEMO_LOG_RAW(LOG_ERR, "malloc event hash failed");
            return nullptr;
        }
        if (!LoadSection(szPath, szSection)) return nullptr;
        szTemplate = VLIBCSzHashGetValue(g_cache, szKey);
    } else {
        szTemplate = VLIBCSzHashGetValue(g_cache, szKey);
        if (!szTemplate) {
            // Returns without remembering the miss, so the next call for this id tries the file
            // again.
            if (!LoadSection(szPath, szSection)) return nullptr;
            szTemplate = VLIBCSzHashGetValue(g_cache, szKey);
        }
    }
    if (!szTemplate) {
        // The section was loaded but lacks this id. The empty value makes later calls stop at the
        // check below, without reading the file or logging again.
        VLIBCSzHashSetValue(&g_cache, szKey, "");
        VEMO_LOG_RAW(LOG_ERR, "event %s not found in %s", szKey, szSection);
        return nullptr;
    }
    if (!*szTemplate) return nullptr;

    const char *texts[4] = {szText1, szText2, szText3, szText4};
    // Room for the template and each text once; a replaced placeholder's own two characters are
    // spare.
    size_t total = strlen(szTemplate);
    for (const char *t : texts) total += t ? strlen(t) : 0;
    char *szOut = static_cast<char *>(calloc(total + 1, 1));
    if (!szOut) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    size_t out = 0;
    for (const char *p = szTemplate; *p && out < total;) {
        // A placeholder whose text is null or empty is copied as it stands, and so is an at sign
        // before any other character.
        if (p[0] == '@' && p[1] >= '1' && p[1] <= '4' && texts[p[1] - '1'] && *texts[p[1] - '1']) {
            const char *t = texts[p[1] - '1'];
            size_t len = strlen(t);
            // A template may repeat a placeholder and so outgrow the buffer. "@1 and @1" with
            // "abcdef" has 9 + 6 = 15 bytes, so the second text is cut to "abcd".
            if (len > total - out) len = total - out;
            memcpy(szOut + out, t, len);
            out += len;
            // Moves on in the template alone, so a placeholder inside an inserted text is not
            // expanded.
            p += 2;
            continue;
        }
        szOut[out++] = *p++;
    }
    szOut[out] = '\0';
    return szOut;
}
