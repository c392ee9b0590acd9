// The account files: the first line of the input is a user name, the rest
// is /etc/passwd, /etc/group and /etc/shadow, parted by lines "--". The user
// and group caches are rebuilt from them and the user is looked up.
#include "fuzz_kit.h"
#include "vemo_group.h"
#include "vemo_user.h"

namespace {

std::string NextFile(std::string_view &rest)
{
    size_t end = rest.find("\n--\n");
    std::string file(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 4);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vemo::fuzz::Input in(data, size);
    const std::string name = in.Line();
    const std::string all(in.Rest());
    std::string_view rest(all);
    vemo::fuzz::WriteInput("/etc/passwd", NextFile(rest));
    vemo::fuzz::WriteInput("/etc/group", NextFile(rest));
    vemo::fuzz::WriteInput("/etc/shadow", NextFile(rest));

    VEMOUserDBRebuild();
    VEMOGroupDBRebuild();
    VEMOUSER *user = nullptr;
    if (user_get(name.c_str(), &user) == 0) user_free(user);
    user_type_get(name.c_str());
    user_check_expired_by_name(name.c_str());
    return 0;
}
