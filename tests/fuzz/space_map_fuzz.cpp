// The space map reader: the input is the map document.
#include "fuzz_kit.h"
#include "vemo_space.h"

// Parses the input as a map file and searches the resulting list through a filter for the volume
// type. The list starts null, as the parse result is not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const char *file = "/tmp/space/space_mapping.xml";
    vemo::fuzz::WriteInput(file, in.Rest());
    SPACE_INFO *list = nullptr;
    space_map_file_parse(file, &list);
    SPACE_FILTER filter{};
    int volumes = SPACE_TYPE_VOLUME;
    filter.pTypeMask = &volumes;
    space_info_search(list, &filter, nullptr);
    space_info_free(list);
    return 0;
}
