// SmbConfSections: every section of a section file read in one pass, then
// looked up by name as VLIBCFileGetSection finds it.
#include <ctype.h>
#include <stdio.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_share_map.h"
#include "vlibc_error.h"

namespace vemo {

namespace {

// The name of a section header "[name]" (blanks may follow the ']'); false
// for any other line.
bool HeaderName(const std::string &line, std::string &name)
{
    size_t end = line.size();
    while (end > 0 && isspace(static_cast<unsigned char>(line[end - 1]))) end--;
    if (end < 2 || line[0] != '[' || line[end - 1] != ']') return false;
    name.assign(line, 1, end - 2);
    return true;
}

}  // namespace

bool SmbConfSections::Load() const
{
    sections_.clear();
    UniqueFile fp(OpenTextFile(file_));
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return false;
    }
    std::string line, name, key, value;
    // The body being read: that of the first section of its name only.
    std::vector<std::pair<std::string, std::string>> *body = nullptr;
    while (ReadLine(fp.get(), line)) {
        if (line[0] == '[') {
            body = nullptr;
            if (HeaderName(line, name)) {
                auto added = sections_.try_emplace(name);
                if (added.second) body = &added.first->second;
            }
            continue;
        }
        if (body && SplitPair(line, key, value)) body->emplace_back(key, value);
    }
    if (ferror(fp.get())) {
        VEMO_SET_ERR(VLIBERR_READ);
        return false;
    }
    return true;
}

int SmbConfSections::Get(const char *szSection, SzHash **ppHash) const
{
    if (!loaded_) {
        loaded_ = true;
        failed_ = !Load();
        if (failed_) code_ = VLIBCErrorStateCode();
    }
    if (failed_) {
        VEMO_SET_ERR(code_);
        return -1;
    }
    auto it = sections_.find(szSection);
    if (it != sections_.end())
        for (const auto &pair : it->second)
            if (VLIBCSzHashSetValue(ppHash, pair.first.c_str(), pair.second.c_str()) < 0) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                return -1;
            }
    return (*ppHash)->nItems;
}

}  // namespace vemo
