// service_conf_ports_get: parses a port list text into port records.
#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "vemo_service_conf.h"
#include "vemo_svcconf.h"

namespace {

// One number of a port item; false after setting (and for a bad number
// logging) the error.
bool PortNumber(const std::string &text, int &port)
{
    switch (vemo::CheckPortNumber(text, port)) {
    case vemo::PORT_OK:
        return true;
    // Reached by an item with one side left out, such as "80:".
    case vemo::PORT_EMPTY:
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return false;
    default:
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        VEMO_LOG_ERRSTATE("illegal ports number, port=%s, vemoerr=", text.c_str());
        return false;
    }
}

}  // namespace

// The text is a list of ports and ranges, then optionally a slash and protocols: "80,443:445/tcp"
// gives two TCP records. All records share the direction and protocol bits.
extern "C" int service_conf_ports_get(const char *szText, int direction, VEMO_SERVICE_CONF_PORT **ppList)
try {
    // *ppList must be null on entry, because the finished list is stored over it, not joined to
    // it.
    if (!szText || !ppList || *ppList || direction < 0 || direction > 1) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    std::string text(szText);
    size_t slash = text.find('/');
    // Without a slash the position is npos, and substr then takes the whole text.
    std::string ports = vemo::TrimmedText(text.substr(0, slash));
    std::string protocols = slash == std::string::npos ? "" : vemo::TrimmedText(text.substr(slash + 1));
    int bits = vemo::ParseProtocolBits(protocols, VEMO_HERE);
    if (bits < 0) return -1;
    // The bits are 0 when the protocol part holds only separators, as in "80/,".
    if (ports.empty() || bits == 0) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    VEMO_SERVICE_CONF_PORT *list = nullptr;
    // Captures list by reference, so it frees the records linked up to the moment it is called.
    // *ppList is not set until the end, so the caller never sees a partial list.
    auto fail = [&list]() {
        service_conf_port_list_free(list);
        return -1;
    };
    for (const std::string &raw : vemo::SplitTokens(ports, ",")) {
        std::string token = vemo::TrimmedText(raw);
        size_t colon = token.find(':');
        int begin = 0, end = 0;
        // The colon alone decides: "80:80" is stored as a range with equal ends, "80" as a single
        // port whose end stays 0.
        bool range = colon != std::string::npos;
        if (range) {
            if (!PortNumber(token.substr(0, colon), begin) || !PortNumber(token.substr(colon + 1), end)) return fail();
        } else if (!PortNumber(token, begin)) {
            return fail();
        }
        VEMO_SERVICE_CONF_PORT *rec = vemo::NewPortRecord(direction, range ? 1 : 0, bits, begin, end);
        if (!rec) {
            VEMO_LOG_ERRSTATE("Failed to allocate for service, vemoerr=");
            return fail();
        }
        // Each record goes to the front, so "80,443" yields 443 first and then 80.
        rec->next = list;
        list = rec;
    }
    if (!list) {
        // Only separators: there is no port to read.
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    *ppList = list;
    return 0;
}
VEMO_GUARD_END(-1)
