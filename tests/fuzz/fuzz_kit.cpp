// The set-up every fuzz target shares: into the sandbox before the first
// input (a target never runs on this machine itself), then the box's shipped
// settings.
#include "fuzz_kit.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sandbox.h"

namespace vemo::fuzz {

void WriteInput(const std::string &path, std::string_view bytes)
{
    std::filesystem::path p(path);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    unlink(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vemo::fuzz

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::string why;
    if (!vemo::sandbox::EnterSandbox({VEMO_SOURCE_DIR, VEMO_BINARY_DIR}, &why)) {
        fprintf(stderr, "fuzz target: sandbox unavailable (%s); not run on this machine\n", why.c_str());
        _exit(125);
    }
    namespace fs = std::filesystem;
    const fs::path root = fs::path(VEMO_SOURCE_DIR) / "config";
    for (auto &e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        fs::path target = fs::path("/") / fs::relative(e.path(), root);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec);
    }
    return 0;
}
