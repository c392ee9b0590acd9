// Reading every entry of the layer status file under its lock.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_rewrite.h"
#include "vemo_vspace_table.h"

namespace vemo::vspace {

int ForEachEntry(const std::function<bool(const std::string &entry)> &fn)
{
    FILE *holder = nullptr;
    FILE *fp = virtual_space_layer_open(&holder, "r");
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_SYSCALL);
        return -1;
    }
    const int ret = Guarded(-1, VEMO_HERE, [&]() -> int {
        std::string line;
        while (ReadLine(fp, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            // The entry starts after the equals sign and its opening quote;
            // the line end goes first, then the closing quote, so a last line
            // without a newline keeps its last character.
            std::string entry = line.substr(std::min(line.size(), eq + 2));
            if (!entry.empty() && entry.back() == '\n') entry.pop_back();
            if (!entry.empty() && entry.back() == '"') entry.pop_back();
            if (!fn(entry)) break;
        }
        return 0;
    });
    virtual_space_layer_close(fp, &holder);
    return ret;
}

}  // namespace vemo::vspace
