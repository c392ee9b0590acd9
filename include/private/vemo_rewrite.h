// The safe rewrite of a configuration file: the new text goes to a
// temporary file made from "<file>.vemotmp.XXXXXX" in the same directory,
// which is flushed, fsynced, given the old file's owner and permission bits
// and then renamed over the old file, and the folder is synced so that the
// rename lasts through a power cut. A reader sees either the old or the new
// file; on every failure the old file stays as it was and the temporary is
// gone. The writer holds an flock on its temporary until the rename, and
// each rewrite first removes the temporaries of its file that no writer
// holds (left by a writer that was killed); in a folder others may write,
// only this process's own regular files with one link.
//
// The old file is never opened in a way that a FIFO could block; anything
// but a regular file fails with 0x0900. In a folder others may write
// (vemo::FolderOthersMayWrite, e.g. /tmp) it is never read through a
// symbolic link, and an old file that is not root's own
// (vemo::FixedFileTrusted), a link included, counts as missing: its text is
// not read and the new file takes its name; a file made there is this
// process's own (create_real_ids does not apply) without a write bit for
// group or others. (In a folder of root's alone a link is root's doing: it
// is read through and replaced by the new file.)
//
// Failures set the error state:
//   0x0900  the file cannot be opened (or is a directory), or the
//           temporary cannot be made
//   0x2700  fstat of the old file failed
//   0x0B00  writing, flushing, syncing, fchown, fchmod or close failed
//   options.read_error  reading the old file stopped before its end
//   0x2800  the rename failed
//   0x0200  out of memory (no exception leaves the routine)
#ifndef VEMO_PRIVATE_REWRITE_H
#define VEMO_PRIVATE_REWRITE_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "private/vemo_fd.h"
#include "private/vemo_log.h"
#include "vlibc_error.h"

namespace vemo {

// Reads the next line of any length into `line`, its newline kept (the
// last line may lack one). False at the end of the file or on a read error;
// ferror() tells them apart.
bool ReadLine(FILE *fp, std::string &line);

// Calls fn(line) for every line of the stream (with its newline, when it
// has one) until fn returns false. False when reading stopped on an error.
template <class Fn>
bool ForEachLine(FILE *fp, Fn fn)
{
    char *line = nullptr;
    size_t cap = 0;
    ssize_t n;
    struct Holder {
        char **p;
        ~Holder() { free(*p); }
    } holder{&line};
    while ((n = getline(&line, &cap, fp)) > 0)
        if (!fn(std::string_view(line, static_cast<size_t>(n)))) return true;
    return !ferror(fp);
}

// What the callback of ForEachFileLine answers.
enum LineWalk {
    LINE_FAIL = -1,  // give up: the callback has set its code
    LINE_STOP = 0,   // done before the end of the file
    LINE_NEXT = 1    // go on with the next line
};

// The reading of a key, section or line file: opens `path` as
// OpenTextFile does and calls fn(line) for each line (its newline kept, the
// text NUL-terminated) until fn answers LINE_STOP or LINE_FAIL. 0 when the
// file was read to its end or fn stopped; -1 when fn failed, when the file
// does not open (0x0900) or on a read error (0x0B00), those two set at the
// caller's position.
int ForEachFileLine(const char *path, const std::function<int(const std::string &line)> &fn, SourcePos pos);

// Writes the whole text; false when the stream reports a failure.
bool WriteText(FILE *fp, std::string_view text);

struct RewriteOptions {
    // Code set when reading the old file stops before its end (the key
    // files report 0x0B00, the section and line files 0x0A00).
    int read_error = VLIBERR_READ;

    // A file that does not exist (ENOENT) fails with 0x0900 unless
    // create_missing is set: then the editor starts from an empty file (its
    // `in` is NULL) and the new file gets create_mode, less the umask when
    // create_apply_umask is set, owned by the process (its effective ids, or
    // its real ids with create_real_ids).
    bool create_missing = false;
    mode_t create_mode = 0666;
    bool create_apply_umask = true;
    bool create_real_ids = false;

    // The new file's permission bits and owner whatever the old file had
    // (or create_mode gives): `mode` unless (mode_t)-1, `owner` and `group`
    // each unless -1 (the other then stays as it would be). In a folder
    // others may write, `mode` still loses the write bits of group and
    // others.
    mode_t mode = (mode_t)-1;
    uid_t owner = (uid_t)-1;
    gid_t group = (gid_t)-1;

    // A fixed name for the temporary file (in the file's directory) instead
    // of "<file>.vemotmp.XXXXXX", for files whose temporary name others know: a
    // leftover of that name is removed first and the new one is made
    // exclusively, never followed through a link.
    const char *temp_path = nullptr;
    // When set and the new file replaced the old one, the status of the
    // file now in place, from a descriptor of it (st_ino 0 when none was
    // held: with temp_path), so that the caller need not look it up again.
    struct stat *placed = nullptr;
};

// What an editor works with: the old file and the temporary file.
struct RewriteStreams {
    FILE *in = nullptr;   // the old file; NULL when it was missing
    FILE *out = nullptr;  // the temporary file
    bool read_failed = false;
    bool write_failed = false;

    // Next line of the old file (false at its end, always false when `in`
    // is NULL); a read error is remembered and fails the rewrite.
    bool ReadLine(std::string &line);
    // Writes to the temporary file; a failure is remembered and fails the
    // rewrite with 0x0B00.
    bool Write(std::string_view text);
};

// What an editor returns.
enum RewriteResult {
    REWRITE_FAIL = -1,    // give up; the editor has set its code (or a read
                          // or write failure was remembered)
    REWRITE_DISCARD = 0,  // nothing to change: the old file stays
    REWRITE_COMMIT = 1    // replace the old file by the temporary file
};

using RewriteEditor = std::function<int(RewriteStreams &)>;

// Opens the old file as the rewrite does (`access` O_RDONLY, or O_RDWR for
// a writer that appends in place): never blocking on a FIFO, only a
// regular file, and in a folder others may write never through a link. An
// invalid descriptor with errno ENOENT when there is no file, or, in a
// folder others may write, one that is not root's own (it is logged and
// counts as none); EIO when fstat failed; else the open's errno, EISDIR or
// EINVAL.
UniqueFd OpenOldFile(const char *path, int access, struct stat *st);

// Opens a key, section or line file for its readers as OpenOldFile does:
// in a folder others may write only root's own file counts. The stream, or
// NULL with errno set.
FILE *OpenTextFile(const char *path);

// Runs `edit` over the file. Returns 1 when the new text replaced the file,
// 0 when the editor discarded it (the error state is the editor's), -1 on
// failure (the error state names it).
int RewriteFile(const char *path, const RewriteEditor &edit, const RewriteOptions &options = {});

// Replaces the file's whole content with `content`, with the same
// guarantees. 1, or -1.
int RewriteFileContent(const char *path, std::string_view content, const RewriteOptions &options = {});

}  // namespace vemo

#endif
