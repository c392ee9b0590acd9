// A share request record over strings it owns: a read-write, browseable
// share with empty lists unless the caller fills them in, as the callers of
// the share writers make one. The record points into the strings, so it is
// neither copied nor moved.
#ifndef VEMO_TESTKIT_SHARE_REQUEST_H
#define VEMO_TESTKIT_SHARE_REQUEST_H

#include <string>
#include <utility>

#include "vemo_share.h"

namespace vemo::test {

struct ShareRequest {
    std::string name, comment, path, empty;
    VEMOSHARE share{};
    ShareRequest(std::string n, std::string p, int status = 0, std::string c = "")
        : name(std::move(n)), comment(std::move(c)), path(std::move(p))
    {
        share.szName = name.data();
        share.szComment = comment.data();
        share.szPath = path.data();
        share.szNoAccessList = empty.data();
        share.szRWList = empty.data();
        share.szROList = empty.data();
        share.fType = VEMO_SHARE_FTYPE_RW;
        share.fBrowseable = 1;
        share.status = status;
    }
    ShareRequest(const ShareRequest &) = delete;
    ShareRequest &operator=(const ShareRequest &) = delete;
};

}  // namespace vemo::test

#endif
