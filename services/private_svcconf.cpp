// Shared pieces of the service definition files and the firewall list.
#include <stdlib.h>
#include <string.h>

#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_number.h"
#include "vemo_svcconf.h"

namespace vemo {

// Turns the text of service definitions into checked values and records. SplitTokens and
// LowerAscii prepare the tokens, CheckPortNumber and ParseProtocolBits turn them into numbers, and
// NewPortRecord holds the result for a list. HashText gives empty text for a missing key, so its
// callers cannot tell that from an empty value.
std::string HashText(const SzHash *hash, const char *key)
{
    const char *value = VLIBCSzHashGetValue(hash, key);
    return value ? value : "";
}

bool IsServiceIdName(std::string_view name)
{
    if (name.empty()) return false;
    // Explicit ranges keep the test independent of the locale: "web.1" passes, "web 1" does not.
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        if (!ok) return false;
    }
    return true;
}

// The port is written only when the result is PORT_OK. Empty text has its own result, so a caller
// can treat it apart from a malformed number.
PortNumberCheck CheckPortNumber(std::string_view text, int &port)
{
    if (text.empty()) return PORT_EMPTY;
    uint64_t value = 0;
    if (!ParseDecimal(text, 65535, value)) return PORT_ILLEGAL;
    port = static_cast<int>(value);
    return PORT_OK;
}

int ParseProtocolBits(std::string_view part, const SourcePos &pos)
{
    // Leaving the protocol out means both.
    if (part.empty()) return SERVICE_CONF_PROTO_TCP | SERVICE_CONF_PROTO_UDP;
    int bits = 0;
    // "TCP, udp" sets both bits. Text with separators only, such as ",", has no tokens and returns
    // 0, which service_conf_ports_get turns down.
    for (const std::string &token : SplitTokens(LowerAscii(part), ",")) {
        std::string name = TrimmedText(token);
        if (name == "tcp") {
            bits |= SERVICE_CONF_PROTO_TCP;
        } else if (name == "udp") {
            bits |= SERVICE_CONF_PROTO_UDP;
        } else {
            // The error carries the caller's file and line from pos, not the position of this
            // helper.
            VLIBCErrorStateSet(VLIBERR_BAD_PARAMETER, pos.file, pos.line);
            VEMO_LOG_RAW(LOG_ERR,
                         "%s:%d protocol format error (%.63s)! It should be \"tcp\" or \"udp\" or "
                         "\"tcp,udp\", vemoerr=" VEMO_ERR_FMT,
                         pos.file, pos.line, std::string(part).c_str(), VEMO_ERR_ARGS);
            return -1;
        }
    }
    return bits;
}

std::vector<std::string> SplitTokens(std::string_view text, std::string_view delims)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t stop = text.find_first_of(delims, start);
        if (stop == std::string_view::npos) stop = text.size();
        // Separators in a row make no empty token: "80,,443" gives two items.
        if (stop > start) out.emplace_back(text.substr(start, stop - start));
        // At the end of the text this steps past text.size(), which ends the loop.
        start = stop + 1;
    }
    return out;
}

std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

VEMO_SERVICE_CONF_PORT *NewPortRecord(int direction, int isRange, int protocol, int begin, int end)
{
    // The zeroed memory leaves next null, so a new record is a valid list of one. It must be
    // released with free, as service_conf_port_list_free does.
    auto *rec = static_cast<VEMO_SERVICE_CONF_PORT *>(calloc(1, sizeof(VEMO_SERVICE_CONF_PORT)));
    if (!rec) {
        VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
        return nullptr;
    }
    rec->direction = direction;
    rec->is_range = isRange;
    rec->protocol = protocol;
    rec->begin = begin;
    rec->end = end;
    return rec;
}

void CopyField(char *field, size_t size, std::string_view text)
{
    if (size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace vemo
