// Small RAII holders for the project's own C++ sources.
#ifndef VEMO_PRIVATE_FD_H
#define VEMO_PRIVATE_FD_H

#include <stdio.h>
#include <unistd.h>

namespace vemo {

// Owns a file descriptor; closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    UniqueFd(UniqueFd &&o) noexcept : fd_(o.release()) {}
    UniqueFd &operator=(UniqueFd &&o) noexcept
    {
        if (this != &o) reset(o.release());
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Owns a stdio stream; fclose()s it when it goes out of scope.
class UniqueFile {
public:
    UniqueFile() = default;
    explicit UniqueFile(FILE *fp) : fp_(fp) {}
    ~UniqueFile() { reset(); }
    UniqueFile(const UniqueFile &) = delete;
    UniqueFile &operator=(const UniqueFile &) = delete;
    FILE *get() const { return fp_; }
    explicit operator bool() const { return fp_ != nullptr; }
    FILE *release()
    {
        FILE *fp = fp_;
        fp_ = nullptr;
        return fp;
    }
    void reset(FILE *fp = nullptr)
    {
        if (fp_) ::fclose(fp_);
        fp_ = fp;
    }

private:
    FILE *fp_ = nullptr;
};

}  // namespace vemo

#endif
