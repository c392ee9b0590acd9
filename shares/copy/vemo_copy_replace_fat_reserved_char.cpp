// VEMOCopyReplaceFatReservedChar: a path whose last component holds none of
// the characters FAT refuses.
#include <stdio.h>
#include <string.h>

#include <string>

#include "private/vemo_guarded.h"
#include "vemo_copy.h"
#include "vlibc_error.h"

// Splits an absolute path at its last slash, turns each refused character of the name into '-' and
// joins the two again, so "/a/b:c?.txt" becomes "/a/b-c-.txt". The folder part is left as it is,
// and the length stays the same.
extern "C" int VEMOCopyReplaceFatReservedChar(const char *szPath, char *szOut, int cbOut)
try {
    if (!szPath || !szOut || cbOut <= 0 || szPath[0] != '/' || strcmp(szPath, "/") == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    size_t slash = path.rfind('/');
    // For "/x" this is empty, and the slash in the format below makes "/x" again.
    std::string dir = path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    for (char &c : name)
        if (strchr("\\/:*?\"<>|\r\n", c) && c != '\0') c = '-';
    snprintf(szOut, static_cast<size_t>(cbOut), "%s/%s", dir.c_str(), name.c_str());
    return 0;
}
VEMO_GUARD_END(-1)
