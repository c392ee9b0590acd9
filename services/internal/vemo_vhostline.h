// The line grammar of the web server's virtual-host files.
#ifndef VEMO_SERVICES_VHOSTLINE_H
#define VEMO_SERVICES_VHOSTLINE_H

#include <string>
#include <string_view>

namespace vemo {

// True when the trimmed line begins with the directive as a whole word
// (followed by a blank, a tab or the end of the line).
bool VHostDirective(std::string_view line, std::string_view directive);

// The directive's value: the text after the first blank or, without one,
// after the first tab. False when the line has neither.
bool VHostValue(std::string_view line, std::string &value);

// The port of an address text: the number after its last ':' ("*:8443>",
// "192.168.1.1:8080", "[::]:443"), else its leading number; 0 when there is
// none.
int VHostPort(std::string_view text);

}  // namespace vemo

#endif
