// The space meta file and a space-building file: the first line of the
// input goes nowhere but selects nothing; the rest is written as both files.
#include <unistd.h>

#include <string>

#include "fuzz_kit.h"
#include "vemo_space.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string name = in.Line();
    const std::string_view text = in.Rest();
    vemo::fuzz::WriteInput(SPACE_META_FILE, text);
    const std::string build = std::string(SPACE_BUILD_DIR "/space_building_") + std::to_string(getpid()) + "_1";
    vemo::fuzz::WriteInput(build, text);

    SPACE_META *metas = nullptr;
    space_meta_enum(nullptr, &metas);
    SPACE_META_FILTER filter{name.c_str(), nullptr, nullptr};
    space_meta_search(&filter, metas, nullptr);
    space_meta_dump2file(metas);
    space_meta_free(metas);
    metas = nullptr;
    space_meta_get(name.c_str(), &metas);
    space_meta_free(metas);

    SPACE_BUILD_FILE_OBJECT *builds = nullptr;
    space_build_file_get(&builds);
    space_build_file_object_free(builds);
    return 0;
}
