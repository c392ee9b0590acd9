// space_meta_dump2file: writes the space meta file, one section per record.
// A line break inside a name or value is written as a blank, so no text can
// start a key or section of its own.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_space.h"

namespace {

std::string OneLine(const char *text)
{
    std::string s(text);
    for (char &c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

extern "C" int space_meta_dump2file(const SPACE_META *pList)
try {
    std::string text;
    for (const SPACE_META *m = pList; m; m = m->next) {
        text += "[" + OneLine(m->szName) + "]\n";
        text += "\t desc=\"" + OneLine(m->szDescription) + "\"\n";
        text += "\t reuse_space_id=\"" + OneLine(m->szReuseSpaceId) + "\"\n";
    }
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    if (vemo::RewriteFileContent(SPACE_META_FILE, text, options) < 0) {
        VEMO_LOG("failed to write space meta file [%s], errno=%m", SPACE_META_FILE);
        return -1;
    }
    return 0;
}
VEMO_GUARD_END(-1)
