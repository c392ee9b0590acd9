// UpdateDDNSConfDNSPod: moves the DNSPod account of /etc/ddns.conf from the
// provider's old section name to its new one.
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "updater/migration/config_update_steps.h"
#include "updater/migration/migrate_helpers.h"
#include "vemo_ddns.h"
#include "vlibc_file.h"

using vemo::migrate::kDNSPodNewSection;
using vemo::migrate::kDNSPodOldSection;

// Copies the account section stored under the old name into a section with the new name, then
// deletes the old one. It gives up without changes when the new section's lookup returns anything
// but 0, errors included, or when the old one has no pairs. Each outcome returns 0, so a failed
// move shows only in the log.
extern "C" int UpdateDDNSConfDNSPod(void)
try {
    vemo::migrate::HashPtr newPairs(VLIBCSzHashAlloc(1024));
    vemo::migrate::HashPtr oldPairs(VLIBCSzHashAlloc(1024));
    if (!newPairs || !oldPairs) {
        VEMO_LOG("Out of memory");
        return 0;
    }
    // The call takes the address of the pointer and may replace the table, so the holder lets go
    // first and adopts whatever comes back.
    SzHash *raw = newPairs.release();
    int nNew = VLIBCFileGetSection(VEMO_DDNS_CONF, kDNSPodNewSection, &raw);
    newPairs.reset(raw);
    // An account under the new name wins over the old one.
    if (nNew != 0) return 0;
    raw = oldPairs.release();
    int nOld = VLIBCFileGetSection(VEMO_DDNS_CONF, kDNSPodOldSection, &raw);
    oldPairs.reset(raw);
    if (nOld <= 0) return 0;

    raw = oldPairs.release();
    int slot = VLIBCSzHashSetValue(&raw, "provider", kDNSPodNewSection);
    oldPairs.reset(raw);
    if (slot < 0) {
        VEMO_LOG_RAW(LOG_ERR, "[%s (%s:%d)] Failed to set hash for name %s\n", "UpdateDDNSConfDNSPod", __FILE_NAME__,
                     __LINE__, "provider");
        return 0;
    }
    if (VLIBCFileAddSection(VEMO_DDNS_CONF, kDNSPodNewSection, oldPairs.get(), "\t%s=%s\n") < 0) {
        VEMO_LOG_PRI(LOG_INFO, MIGRATE_LOG_DNSPOD_MOVE_FAILED, kDNSPodOldSection, kDNSPodNewSection);
        return 0;
    }
    // Removal comes last so that a failure leaves the account in at least one section.
    if (VLIBCFileRemoveSection(VEMO_DDNS_CONF, kDNSPodOldSection) < 0) {
        VEMO_LOG_PRI(LOG_INFO, MIGRATE_LOG_DNSPOD_MOVE_FAILED, kDNSPodOldSection, kDNSPodNewSection);
        return 0;
    }
    VEMO_LOG_PRI(LOG_INFO, MIGRATE_LOG_DNSPOD_MOVED, kDNSPodOldSection, kDNSPodNewSection);
    return 0;
}
VEMO_GUARD_END(0)
