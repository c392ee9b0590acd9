// Paths of encrypted shares.
#ifndef VEMO_SHARE_ENC_PATH_H
#define VEMO_SHARE_ENC_PATH_H

#include <optional>
#include <string>

namespace vemo {

// The lower folder that holds an encrypted share's files beside its
// folder: <parent>/@<name>@ for <parent>/<name>. Nothing for a path
// without '/'.
std::optional<std::string> ShareEncLowerPath(const std::string &sharePath);

}  // namespace vemo

#endif
