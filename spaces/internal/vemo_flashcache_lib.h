// The functions of the flash-cache library as the storage library calls
// them, a holder of the library for one operation, and the slots of the
// FCACHE row of the layer table.
#ifndef VEMO_FLASHCACHE_LIB_H
#define VEMO_FLASHCACHE_LIB_H

#include <stdint.h>

#include "private/vemo_log.h"
#include "vemo_flashcache.h"
#include "vemo_vspace.h"

namespace vemo::fcache {

using CountByMemSizeFn = int (*)(uint64_t ullBudget, int blockSize, int, int, uint64_t *pullCapacity);
using CacheSizeGetFn = int (*)(int, uint64_t *pullInUse);
using StatGetFn = int (*)(const FLASH_CACHE_QUERY *pQuery, FLASH_CACHE_STAT **ppStat);
using StatFreeFn = void (*)(FLASH_CACHE_STAT **ppStat);
using ConfigGetFn = int (*)(int, FLASH_CACHE_ENTRY **ppConf);
using ConfSearchFn = int (*)(const FLASH_CACHE_QUERY *pQuery, FLASH_CACHE_ENTRY *pConf, FLASH_CACHE_ENTRY **ppEntry);
using ConfigSetFn = int (*)(const FLASH_CACHE_ENTRY *pEntries);
using ConfigDeleteFn = int (*)(const FLASH_CACHE_QUERY *pQuery);
using ConfigFreeFn = void (*)(FLASH_CACHE_ENTRY *pConf);
using CreateFn = int (*)(const FLASH_CACHE_CREATE *pRequest, char *szDevice, int cbDevice);
using LoadFn = int (*)(const char *szSsdPath, const char *szUnder, char *szDevice, int cbDevice);
using UnloadFn = int (*)(const char *szDevice);
using DestroyFn = int (*)(const char *szCacheName);
using DoSysctlsFn = int (*)(int what, int value, const char *szCacheName, const char *szUnder);

// What DoSysctls is asked to set: the cache's fast_remove (to 0).
inline constexpr int kSysctlFastRemove = 4;
// Size of the device buffers handed to Create and Load.
inline constexpr int kDeviceSize = 128;

// The library for one operation: opened on the first symbol, closed at the
// end of the scope.
class Library {
public:
    Library() = default;
    ~Library() { space_flashcache_close(handle_); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    // The function of that name, or nullptr after "Failed to dlopen [name]
    // of [library]" was logged at the caller's line.
    template <class Fn>
    Fn Get(const char *szName, SourcePos where)
    {
        void *sym = space_flashcache_sym_get(&handle_, handle_ ? nullptr : VEMO_FLASHCACHE_LIB_PATH, szName);
        if (!sym) {
            syslog(LOG_ERR, "%s:%d Failed to dlopen [%s] of [%s]", where.file, where.line, szName,
                   VEMO_FLASHCACHE_LIB_PATH);
            return nullptr;
        }
        return reinterpret_cast<Fn>(sym);
    }

private:
    void *handle_ = nullptr;
};

// Statistics obtained from the library go back to it on every exit of the
// scope (a failed look-up of the free function is logged at `where`).
struct StatHold {
    Library &lib;
    FLASH_CACHE_STAT *&stat;
    SourcePos where;
    ~StatHold()
    {
        if (!stat) return;
        if (auto statFree = lib.Get<StatFreeFn>("VEMOFlashCacheStatFree", where)) statFree(&stat);
    }
};

// The decimal setting `szKey` of `szFile`: `dflt` when the key is absent,
// 0 or no number, and when the file cannot be read ("Fail to get [key]
// from [file]" logged at the caller's line).
uint64_t Setting(const char *szFile, const char *szKey, uint64_t dflt, SourcePos where);

// A query of one kind with its key.
inline FLASH_CACHE_QUERY Query(int kind, const char *szText)
{
    FLASH_CACHE_QUERY q{};
    q.kind = kind;
    if (kind == FLASH_CACHE_QUERY_REFERENCE) q.szReference = szText;
    else q.szKey = szText;
    return q;
}

}  // namespace vemo::fcache

// The slots of the FCACHE row.
extern "C" {
int FlashCache_Create(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
int FlashCache_Delete(const VSPACE_LAYER_ARGS *pArgs);
int FlashCache_Load(const VSPACE_LAYER_ARGS *pArgs, char *szDevice);
int FlashCache_UnLoad(const VSPACE_LAYER_ARGS *pArgs);
int FlashCache_Change(const VSPACE_LAYER_CHANGE *pChange);
int FlashCache_IsAlive(const VSPACE_LAYER_ARGS *pArgs, int *pAlive);
int FlashCache_Init(int spaceType);
int FlashCache_CanDo(const VSPACE_LAYER_CANDO *pReq);
int FlashCache_IsSupport(void);
int FlashCache_ConfSearch(const VSPACE_LAYER_ARGS *pArgs, void **ppEntry);
void *FlashCache_ConfGet(void);
void FlashCache_ConfFree(void *pConf);
int FlashCache_Extra(void);
}

#endif
