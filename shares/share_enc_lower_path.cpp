// The lower folder of an encrypted share.
#include "vemo_share_enc_path.h"

namespace vemo {

std::optional<std::string> ShareEncLowerPath(const std::string &sharePath)
{
    const size_t slash = sharePath.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    return sharePath.substr(0, slash) + "/@" + sharePath.substr(slash + 1) + "@";
}

}  // namespace vemo
