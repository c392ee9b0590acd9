// Small helpers shared by the migration steps.
#ifndef VEMO_UPDATER_MIGRATE_HELPERS_H
#define VEMO_UPDATER_MIGRATE_HELPERS_H

#include <memory>
#include <string>

#include "private/vemo_log.h"

#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

namespace vemo::migrate {

struct SzHashFree {
    void operator()(SzHash *p) const { VLIBCSzHashFree(p); }
};
using HashPtr = std::unique_ptr<SzHash, SzHashFree>;

struct SzListFree {
    void operator()(SzList *p) const { VLIBCSzListFree(p); }
};
using ListPtr = std::unique_ptr<SzList, SzListFree>;

// Holds a list allocated by the caller and gives the raw pointer to the
// library calls that may grow (reallocate) it.
struct ListHolder {
    SzList *p = nullptr;
    explicit ListHolder(int cbSize) : p(VLIBCSzListAlloc(cbSize)) {}
    ~ListHolder() { VLIBCSzListFree(p); }
    ListHolder(const ListHolder &) = delete;
    ListHolder &operator=(const ListHolder &) = delete;
};

struct HashHolder {
    SzHash *p = nullptr;
    explicit HashHolder(int cbSize) : p(VLIBCSzHashAlloc(cbSize)) {}
    ~HashHolder() { VLIBCSzHashFree(p); }
    HashHolder(const HashHolder &) = delete;
    HashHolder &operator=(const HashHolder &) = delete;
};

// Where steps that cannot see in the files themselves whether they already
// ran keep a record of it (key=value, one key per finished piece of work),
// so a second run of the same upgrade changes nothing.
inline constexpr char kDoneRecord[] = "/etc/config_update.done";

// True when the record names the key.
bool DoneRecorded(const char *szKey);
// The value the record holds for the key into `value` ("" when none).
// False, logged, when the record is there but cannot be read: what is done
// is then not known.
bool DoneValue(const char *szKey, std::string &value);
// Adds the key to the record (with its value, "yes" unless a step keeps
// more than done or not); false when it could not be written.
bool RecordDone(const char *szKey, const char *szValue = "yes");

// The DDNS section names of the provider DNSPod: the name old builds used
// and the one the new build uses (also the value of its key provider).
inline constexpr char kDNSPodOldSection[] = "www.dnspod.test";
inline constexpr char kDNSPodNewSection[] = "dnspod.test";

}  // namespace vemo::migrate

// Texts of the step logs (formats: they are joined to the log lead).
#define MIGRATE_LOG_DNSPOD_MOVE_FAILED "Failed to move the DDNS section [%s] to [%s]"
#define MIGRATE_LOG_DNSPOD_MOVED "Moved the DDNS section [%s] to [%s]"
#define MIGRATE_LOG_CANNOT_CONVERT "Failed to convert the value of key %s in %s, left as it was"

namespace vemo::migrate {

// The size of the base64 text of n bytes with its NUL.
inline size_t Base64Size(size_t n) { return (n + 2) / 3 * 4 + 1; }

// Takes a password stored in the old scrambled form (base64 of the
// scrambled text) and gives it in the current scrambled form. On failure
// logs (at `pos`) "VEMOEncodingBase64Decode failed" or "VLIBCryptSzEncrypt
// failed", or the key when the plain text cannot be carried whole (it
// holds a NUL byte), and returns false.
bool RescrambleOld(const std::string &stored, const char *szKey, const char *szFile, std::string &current,
                   const SourcePos &pos);

// The current scrambled form of a clear text; false (logged by key at
// `pos`) when it cannot be made.
bool ScrambleClear(const std::string &plain, const char *szKey, const char *szFile, std::string &scrambled,
                   const SourcePos &pos);

}  // namespace vemo::migrate

#endif
