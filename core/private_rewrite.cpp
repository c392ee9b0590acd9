// The safe rewrite shared by the key, section and line files (and by
// the other folders that rewrite their own files).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_file.h"
#include "private/vemo_fixed_file.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"

namespace vemo {

namespace {

// Longest temporary name the rewrite makes, its NUL included.
constexpr size_t kTempNameMax = 4096;

// The temporary of "<file>" is "<file>.vemotmp.XXXXXX". Its writer holds an
// flock on it until the rename, so a temporary whose lock can be taken was
// left by a writer that is gone (killed, or cut off by a power loss).
constexpr char kTempInfix[] = ".vemotmp.";
constexpr size_t kTempRandom = 6;

std::string DirOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporaries of `path` that no live writer holds. Everything
// is done on descriptors of the folder; in a folder others may write only
// this process's own regular file with a single link that neither group nor
// others may write is touched.
void RemoveDeadTemporaries(const std::string &path, bool shared)
{
    const std::string prefix = BaseOf(path) + kTempInfix;
    UniqueFd dir(open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return;
    int scan = fcntl(dir.get(), F_DUPFD_CLOEXEC, 0);
    DIR *d = scan >= 0 ? fdopendir(scan) : nullptr;
    if (!d) {
        if (scan >= 0) close(scan);
        return;
    }
    while (struct dirent *e = readdir(d)) {
        const size_t len = strlen(e->d_name);
        if (len != prefix.size() + kTempRandom || strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        UniqueFd fd(openat(dir.get(), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st, now;
        if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (shared && (st.st_uid != geteuid() || st.st_nlink != 1 || (st.st_mode & 022))) continue;
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is at work
        if (fstatat(dir.get(), e->d_name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
            now.st_ino != st.st_ino)
            continue;
        if (unlinkat(dir.get(), e->d_name, 0) == 0)
            VEMO_LOG("removed %s/%s, left by a writer that is gone", DirOf(path).c_str(), e->d_name);
    }
    closedir(d);
}

// Owns the temporary file until it has been renamed over the old one.
class TempFile {
public:
    ~TempFile()
    {
        if (fp_) fclose(fp_);
        else if (fd_ >= 0) close(fd_);
        if (!name_.empty()) unlink(name_.c_str());
        if (lock_fd_ >= 0) close(lock_fd_);
    }
    bool Create(const std::string &base, const char *fixed, bool shared)
    {
        std::string tmpl = fixed ? std::string(fixed) : base + kTempInfix + std::string(kTempRandom, 'X');
        if (tmpl.size() >= kTempNameMax) return false;
        if (fixed) {
            if (unlink(fixed) != 0 && errno != ENOENT) return false;
            fd_ = open(fixed, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } else {
            RemoveDeadTemporaries(base, shared);
            fd_ = mkostemp(tmpl.data(), O_CLOEXEC);
        }
        if (fd_ < 0) return false;
        name_ = tmpl;
        // The lock marks the temporary as in use until it has its name;
        // a second descriptor keeps it past the close of the stream.
        if (!fixed) {
            lock_fd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
            if (lock_fd_ < 0 || flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) return false;
        }
        fp_ = fdopen(fd_, "w");
        return fp_ != nullptr;
    }
    FILE *Stream() const { return fp_; }
    const std::string &Name() const { return name_; }
    // Flushes, syncs, sets owner and mode, closes. False on any failure.
    bool Finish(bool set_owner, uid_t uid, gid_t gid, mode_t mode)
    {
        bool ok = fflush(fp_) == 0;
        ok = ok && fsync(fd_) == 0;
        ok = ok && (!set_owner || fchown(fd_, uid, gid) == 0);
        ok = ok && fchmod(fd_, mode & 07777) == 0;
        ok = (fclose(fp_) == 0) && ok;
        fp_ = nullptr;
        fd_ = -1;
        return ok;
    }
    // After the rename the name belongs to the new file; `placed`, when
    // given, gets its status from the descriptor still held (st_ino 0 when
    // none is).
    void Keep(struct stat *placed)
    {
        if (placed && (lock_fd_ < 0 || fstat(lock_fd_, placed) != 0)) *placed = {};
        name_.clear();
        if (lock_fd_ >= 0) close(lock_fd_);
        lock_fd_ = -1;
    }

private:
    int fd_ = -1;
    int lock_fd_ = -1;
    FILE *fp_ = nullptr;
    std::string name_;
};

}  // namespace

bool ReadLine(FILE *fp, std::string &line)
{
    line.clear();
    if (!fp) return false;
    // One buffer per thread, kept between lines and files: reading a file
    // allocates nothing once the longest line has been seen.
    struct Buffer {
        char *data = nullptr;
        size_t cap = 0;
        ~Buffer() { free(data); }
    };
    thread_local Buffer buffer;
    ssize_t n = getline(&buffer.data, &buffer.cap, fp);
    if (n > 0) line.assign(buffer.data, static_cast<size_t>(n));
    return n > 0;
}

bool WriteText(FILE *fp, std::string_view text)
{
    if (text.empty()) return true;
    return fwrite(text.data(), 1, text.size(), fp) == text.size();
}

bool RewriteStreams::ReadLine(std::string &line)
{
    if (!in) {
        line.clear();
        return false;
    }
    if (vemo::ReadLine(in, line)) return true;
    if (ferror(in)) read_failed = true;
    return false;
}

bool RewriteStreams::Write(std::string_view text)
{
    if (write_failed) return false;
    if (!WriteText(out, text)) write_failed = true;
    return !write_failed;
}

UniqueFd OpenOldFile(const char *path, int access, struct stat *st)
{
    // A link in a folder of root's alone is root's own doing, and followed.
    const bool shared = FolderOthersMayWrite(path);
    // A file that another writer has just renamed its new one over is not
    // the file: what has the name now is opened.
    UniqueFd fd = OpenLinkedFile(path, (access & O_ACCMODE) | (shared ? O_NOFOLLOW : 0) | O_NONBLOCK | O_CLOEXEC, st);
    const int err = errno;
    if (!fd.valid()) {
        if (err == ELOOP && shared) {
            VEMO_LOG("%s is a link, not read", path);
            errno = ENOENT;
        } else {
            errno = err;
        }
        return fd;
    }
    if (shared && !FixedFileTrusted(*st)) {
        VEMO_LOG("%s is not root's own file, not read", path);
        errno = ENOENT;
        return UniqueFd();
    }
    if (!S_ISREG(st->st_mode)) {
        errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
        return UniqueFd();
    }
    int fl = fcntl(fd.get(), F_GETFL);
    if (fl >= 0) fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

FILE *OpenTextFile(const char *path)
{
    struct stat st;
    UniqueFd fd = OpenOldFile(path, O_RDONLY, &st);
    if (!fd.valid()) return nullptr;
    FILE *fp = fdopen(fd.get(), "r");
    if (fp) fd.release();
    return fp;
}

namespace {

int Rewrite(const char *path, const RewriteEditor &edit, const RewriteOptions &options)
{
    if (!path || !edit) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }

    const bool shared = FolderOthersMayWrite(path);
    struct stat st;
    UniqueFile in;
    int open_errno = 0;
    {
        UniqueFd fd = OpenOldFile(path, O_RDONLY, &st);
        open_errno = errno;
        if (fd.valid()) {
            in.reset(fdopen(fd.get(), "r"));
            if (!in) {
                VEMO_SET_ERR(VLIBERR_OPEN);
                return -1;
            }
            fd.release();
        } else if (open_errno == EIO) {
            VEMO_SET_ERR(VLIBERR_STAT);
            return -1;
        }
    }
    bool set_owner = true;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    if (in) {
        uid = st.st_uid;
        gid = st.st_gid;
        mode = st.st_mode;
    } else if (open_errno == ENOENT && options.create_missing) {
        mode = options.create_mode;
        if (options.create_apply_umask) {
            mode_t mask = umask(0);
            umask(mask);
            mode &= ~mask;
        }
        // Where others may write, the new file is this process's own and
        // theirs to read at most.
        set_owner = options.create_real_ids && !shared;
        if (shared) mode &= ~(S_IWGRP | S_IWOTH);
        uid = getuid();
        gid = getgid();
    } else {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    if (options.mode != (mode_t)-1) mode = shared ? options.mode & ~(S_IWGRP | S_IWOTH) : options.mode;
    if (options.owner != (uid_t)-1 || options.group != (gid_t)-1) {
        if (!set_owner) {
            uid = (uid_t)-1;
            gid = (gid_t)-1;
            set_owner = true;
        }
        if (options.owner != (uid_t)-1) uid = options.owner;
        if (options.group != (gid_t)-1) gid = options.group;
    }

    TempFile tmp;
    if (!tmp.Create(path, options.temp_path, shared)) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }

    RewriteStreams streams;
    streams.in = in.get();
    streams.out = tmp.Stream();
    int verdict = edit(streams);
    if (streams.read_failed) {
        VEMO_SET_ERR(options.read_error);
        return -1;
    }
    if (streams.write_failed || (verdict == REWRITE_COMMIT && ferror(streams.out))) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    if (verdict == REWRITE_FAIL) return -1;
    if (verdict == REWRITE_DISCARD) return 0;

    if (!tmp.Finish(set_owner, uid, gid, mode)) {
        VEMO_SET_ERR(VLIBERR_WRITE);
        return -1;
    }
    in.reset();
    if (rename(tmp.Name().c_str(), path) != 0) {
        VEMO_SET_ERR(VLIBERR_RENAME);
        return -1;
    }
    tmp.Keep(options.placed);
    // The new file is in place; the folder's sync makes the rename last
    // through a power cut. Its failure leaves the new text readable, so it
    // is logged rather than reported as a failed rewrite.
    if (!SyncFolderOf(path)) VEMO_LOG("the folder of %s could not be synced: %s", path, strerror(errno));
    return 1;
}

}  // namespace

int RewriteFile(const char *path, const RewriteEditor &edit, const RewriteOptions &options)
{
    // Running out of memory in the editor fails the rewrite; the temporary
    // is removed on the way out.
    try {
        return Rewrite(path, edit, options);
    } catch (const std::bad_alloc &) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return -1;
    }
}

int RewriteFileContent(const char *path, std::string_view content, const RewriteOptions &options)
{
    auto write_all = [content](RewriteStreams &s) { return s.Write(content) ? REWRITE_COMMIT : REWRITE_FAIL; };
    return RewriteFile(path, write_all, options);
}

}  // namespace vemo
