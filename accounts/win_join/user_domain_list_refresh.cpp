// user_domain_list_refresh: a new build of the domain user lists when forced
// or when the database is stale.
#include "vemo_domain.h"

extern "C" int user_domain_list_refresh(int blForce)
{
    const int kind = VEMO_DOMAIN_LIST_USER;
    // Every build replaces the database, so its age tells when the lists
    // were fetched last.
    if (!blForce && !wins_file_is_stale(vemo::domain::KindOf(kind)->db_path)) return 0;
    return wins_get_domain_ug_ex(kind, nullptr) == 0 ? 0 : -1;
}
