// Reading a whole file for the services library.
#ifndef VEMO_SERVICES_READFILE_H
#define VEMO_SERVICES_READFILE_H

#include <string>

namespace vemo {

// The whole content of the file (links followed). False with errno set
// when it cannot be opened or read.
bool ReadWholeFile(const char *szPath, std::string &out);

}  // namespace vemo

#endif
