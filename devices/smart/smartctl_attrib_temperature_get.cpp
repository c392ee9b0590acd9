#include "private/vemo_number.h"
#include "vemo_smart.h"

extern "C" int smartctl_attrib_temperature_get(const void *pValues, int attrId)
{
    if (!pValues || attrId <= 0) return -1;
    const SMART_VALUES *v = static_cast<const SMART_VALUES *>(pValues);
    for (const SMART_ATTRIBUTE &a : v->attr) {
        if (a.id != attrId) continue;
        char text[SMART_RAW_TEXT_SIZE];
        smartctl_attrib_raw_value_default(text, &a);
        // The text holds digits only; a number of more than 32 bits is cut
        // to an int as the conversion always did.
        uint64_t value = 0;
        return vemo::ParseLeadingDecimal(text, UINT64_MAX, value) ? static_cast<int>(value) : 0;
    }
    return -1;
}
