// Shared pieces of the service definition files, the port-conflict check
// and the firewall service list.
#ifndef VEMO_SERVICES_SVCCONF_H
#define VEMO_SERVICES_SVCCONF_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_service_conf.h"
#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

namespace vemo {

// Holders of the core's lists and maps.
struct SzListDeleter {
    void operator()(SzList *p) const { VLIBCSzListFree(p); }
};
struct SzHashDeleter {
    void operator()(SzHash *p) const { VLIBCSzHashFree(p); }
};
using ListHolder = std::unique_ptr<SzList, SzListDeleter>;
using HashHolder = std::unique_ptr<SzHash, SzHashDeleter>;

// The value of a key of a map read from a file, or "" when absent.
std::string HashText(const SzHash *hash, const char *key);

// A service id: not empty, letters, digits, '-', '_' and '.' only.
bool IsServiceIdName(std::string_view name);

// A port number of a port list: decimal digits only, at most 65535.
enum PortNumberCheck { PORT_OK = 0, PORT_EMPTY = -1, PORT_ILLEGAL = -2 };
PortNumberCheck CheckPortNumber(std::string_view text, int &port);

// The protocol part of a port list text: "tcp" and "udp" separated by ','
// (any case, trimmed). The bits (3 when the part is empty), or -1 after
// logging the format message for `pos` with 0x0D00 set.
int ParseProtocolBits(std::string_view part, const SourcePos &pos);

// The non-empty pieces of the text split at any of the delimiters.
std::vector<std::string> SplitTokens(std::string_view text, std::string_view delims);

// The text lower-cased (ASCII).
std::string LowerAscii(std::string_view text);

// A new zeroed port record (calloc), or NULL with 0x0200 set.
VEMO_SERVICE_CONF_PORT *NewPortRecord(int direction, int isRange, int protocol, int begin, int end);

// Copies the text into a fixed field, cut to its size.
void CopyField(char *field, size_t size, std::string_view text);

}  // namespace vemo

#endif
