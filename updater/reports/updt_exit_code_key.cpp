// The message key of every exit code, for the user interface.
#include "updater/reports/updt_report.h"

// Maps an exit code to its message key by position: the entry at index n belongs to code n, so
// UPDT_ERR_STAGING (26) gives "error_patch". Several codes may share a key, and
// "error_update_unknown" fills the places without a more specific one. The size is 50 + 2 = 52:
// codes 0 to 50 and the empty end entry. Rows must stay in order, without gaps, because a dropped
// row shifts each later code to the wrong key and still compiles, leaving a null pointer in the
// last place. A new highest code needs UPDT_ERR_LAST raised together with its row.
extern "C" const char *const gszUPDTExitCodeKey[UPDT_ERR_LAST + 2] = {
    "upgrade_success",                      // 0
    "error_dirop",                          // 1
    "error_dirop",                          // 2
    "error_dirop",                          // 3
    "error_bootmediaop",                    // 4
    "error_bootmediaop",                    // 5
    "error_read_ver",                       // 6
    "error_read_patch_ver",                 // 7
    "error_read_mod",                       // 8
    "error_read_patch_mod",                 // 9
    "error_version",                        // 10
    "error_model",                          // 11
    "error_company",                        // 12
    "error_patch",                          // 13
    "error_update_unknown",                 // 14
    "error_bkp_bootmedia",                  // 15
    "error_bootmedia_space",                // 16
    "error_update_unknown",                 // 17
    "error_bootmediaop",                    // 18
    "error_bootmediaop",                    // 19
    "error_update_unknown",                 // 20
    "error_update_unknown",                 // 21
    "error_update_unknown",                 // 22
    "error_memory",                         // 23
    "error_reboot",                         // 24
    "error_ha_remote",                      // 25
    "error_patch",                          // 26
    "error_update_unknown",                 // 27
    "error_update_unknown",                 // 28
    "error_update_unknown",                 // 29
    "error_update_unknown",                 // 30
    "error_update_unknown",                 // 31
    "error_mkfs",                           // 32
    "error_patch",                          // 33
    "error_mkfs",                           // 34
    "error_mkfs",                           // 35
    "error_update_unknown",                 // 36
    "error_update_unknown",                 // 37
    "error_update_unknown",                 // 38
    "error_update_unknown",                 // 39
    "error_update_unknown",                 // 40
    "error_apply_lock",                     // 41
    "error_update_unknown",                 // 42
    "error_update_unknown",                 // 43
    "error_update_unknown",                 // 44
    "error_update_unknown",                 // 45
    "error_download",                       // 46
    "error_update_unknown",                 // 47
    "error_upgrade_local_volume_abnormal",  // 48
    "error_ha_is_not_healthy",              // 49
    "error_update_unknown",                 // 50
    "",                                     // end of the table
};
