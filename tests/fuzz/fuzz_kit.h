// Shared by the fuzz targets: each target runs in the project's sandbox (so
// the box's real paths it writes are throwaway), with the box's shipped
// settings installed, and feeds its input to the code through these helpers.
#ifndef VEMO_FUZZ_KIT_H
#define VEMO_FUZZ_KIT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

namespace vemo::fuzz {

// Writes the bytes to `path` (made afresh, parent folders created).
void WriteInput(const std::string &path, std::string_view bytes);

// Reads the input as a series of parts: Take(n) hands out the next n bytes
// (fewer at the end), Line() the text up to the next newline, Byte() the
// next byte (0 at the end), Rest() all that is left.
class Input {
public:
    Input(const uint8_t *data, size_t size) : text_(reinterpret_cast<const char *>(data), size) {}
    std::string_view Take(size_t n)
    {
        std::string_view part = text_.substr(0, n);
        text_.remove_prefix(part.size());
        return part;
    }
    std::string Line()
    {
        size_t nl = text_.find('\n');
        std::string line(text_.substr(0, nl));
        text_.remove_prefix(nl == std::string_view::npos ? text_.size() : nl + 1);
        return line;
    }
    uint8_t Byte()
    {
        if (text_.empty()) return 0;
        uint8_t b = static_cast<uint8_t>(text_[0]);
        text_.remove_prefix(1);
        return b;
    }
    std::string_view Rest()
    {
        std::string_view rest = text_;
        text_ = {};
        return rest;
    }
    bool Empty() const { return text_.empty(); }

private:
    std::string_view text_;
};

}  // namespace vemo::fuzz

#endif
