// The line-by-line reading of a key, section or line file.
#include "private/vemo_rewrite.h"

namespace vemo {

// Hands the lines of a file to fn in order. It returns 0 at end of file or on LINE_STOP, and -1 on
// failure.
int ForEachFileLine(const char *path, const std::function<int(const std::string &line)> &fn, SourcePos pos)
{
    UniqueFile fp(OpenTextFile(path));
    if (!fp) {
        VLIBCErrorStateSet(VLIBERR_OPEN, pos.file, pos.line);
        return -1;
    }
    std::string line;
    while (ReadLine(fp.get(), line)) {
        const int step = fn(line);
        if (step == LINE_FAIL) return -1;
        if (step == LINE_STOP) return 0;
    }
    // ReadLine returns false at end of file and on a read error alike; the stream's error flag
    // separates them.
    if (ferror(fp.get())) {
        VLIBCErrorStateSet(VLIBERR_READ, pos.file, pos.line);
        return -1;
    }
    return 0;
}

}  // namespace vemo
