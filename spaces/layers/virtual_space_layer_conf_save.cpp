// virtual_space_layer_conf_save: refreshes the copy of the layer status file.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_guarded.h"
#include "private/vemo_io.h"
#include "private/vemo_rewrite.h"
#include "vemo_vspace_table.h"

namespace {

// A status file holds one line per space: far below this. A longer one is
// not the system's and is not copied.
constexpr size_t kStatusMax = 1 << 20;

}  // namespace

extern "C" int virtual_space_layer_conf_save(void)
try {
    // The copy is made in this process: the status file is read only when
    // it is root's own (it lives in /tmp), and the conf is replaced through
    // the safe rewrite. A copy that cannot be made is logged and left for
    // the next save, as a failed copy always was.
    vemo::UniqueFd in = vemo::FixedFileOpenRead(VSPACE_LAYER_STATUS_FILE);
    if (!in.valid()) {
        if (errno != ENOENT) VEMO_LOG("%s not copied", VSPACE_LAYER_STATUS_FILE);
        return 0;
    }
    struct stat st;
    if (fstat(in.get(), &st) != 0 || st.st_size > static_cast<off_t>(kStatusMax)) {
        VEMO_LOG("%s is no status file, not copied", VSPACE_LAYER_STATUS_FILE);
        return 0;
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    const ssize_t got = vemo::ReadFull(in.get(), text.data(), text.size());
    if (got < 0) {
        VEMO_LOG("failed to read %s, errno=%m", VSPACE_LAYER_STATUS_FILE);
        return 0;
    }
    text.resize(static_cast<size_t>(got));
    vemo::RewriteOptions options;
    options.create_missing = true;
    options.create_mode = 0644;
    options.create_apply_umask = false;
    if (vemo::RewriteFileContent(VSPACE_LAYER_CONF_FILE, text, options) != 1)
        VEMO_LOG_ERRSTATE("failed to copy %s to %s ", VSPACE_LAYER_STATUS_FILE, VSPACE_LAYER_CONF_FILE);
    return 0;
}
VEMO_GUARD_END(-1)
