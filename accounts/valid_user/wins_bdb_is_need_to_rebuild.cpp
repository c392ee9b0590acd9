// wins_bdb_is_need_to_rebuild: whether a cache's domain data is stale.
#include "private/vemo_clock.h"
#include "private/vemo_log.h"
#include "vemo_valid_user.h"

namespace {

constexpr uint32_t kFreshSeconds = 300;

}  // namespace

extern "C" int wins_bdb_is_need_to_rebuild(BdbHandle *pDb)
{
    if (!pDb) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return 0;
    }
    uint32_t stored = 0;
    if (wins_bdb_expire_time_get(pDb, &stored) != 0) return VLIBCErrorStateCode() == VLIBERR_NOT_FOUND ? 1 : 0;
    // A time in the future counts as stale too (the stored field holds the
    // seconds in 32 unsigned bits).
    uint32_t age = static_cast<uint32_t>(vemo::NowSeconds()) - stored;
    return age > kFreshSeconds ? 1 : 0;
}
