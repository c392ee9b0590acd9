// UPDTCompareBuildPhase: orders two dotted build-phase texts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "private/vemo_number.h"
#include "updater/analyse/updt_version.h"

namespace {

// The value of one field: its number, or for a field that reads as 0 the
// rank of its word (alpha before beta before rc).
int FieldValue(const char *field)
{
    int v = vemo::LeadingSignedInt(field);
    if (v != 0) return v;
    if (strcasecmp(field, "alpha") == 0) return -30;
    if (strcasecmp(field, "beta") == 0) return -20;
    if (strcasecmp(field, "rc") == 0) return -10;
    return 0;
}

}  // namespace

extern "C" int UPDTCompareBuildPhase(const char *szA, const char *szB)
{
    if (!szA || !szB) return 0;
    if (!*szA && *szB) return -1;
    if (*szA && !*szB) return 1;

    std::string a(szA), b(szB);
    char *pa = a.data(), *pb = b.data();
    for (;;) {
        char *dotA = strchr(pa, '.'), *dotB = strchr(pb, '.');
        if (dotA) *dotA = '\0';
        if (dotB) *dotB = '\0';
        int va = FieldValue(pa), vb = FieldValue(pb);
        if (va > vb) return 1;
        if (va < vb) return -1;
        if (dotA && !dotB) return 1;
        if (!dotA && dotB) return -1;
        if (!dotA && !dotB) return 0;
        pa = dotA + 1;
        pb = dotB + 1;
    }
}
