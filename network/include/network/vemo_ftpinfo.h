// Reading the FTP and SFTP keys of /etc/vemoinfo.conf.
#ifndef VEMO_PRIVATE_FTPINFO_H
#define VEMO_PRIVATE_FTPINFO_H

#include <stddef.h>

namespace vemo::ftp {

// The buffer for keys whose value is a word or a number.
constexpr size_t kValueSize = 64;

// Reads the key of /etc/vemoinfo.conf into `buf` (empty when the key is
// missing or empty). False when the read fails (file missing, value too
// long for the buffer).
bool ReadInfo(const char *key, char *buf, size_t size);

// True when the value is "yes", case ignored.
bool IsYes(const char *value);

}  // namespace vemo::ftp

#endif
