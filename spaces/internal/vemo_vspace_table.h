// The layer table and the helpers the layer operations share.
#ifndef VEMO_VSPACE_TABLE_H
#define VEMO_VSPACE_TABLE_H

#include <stddef.h>

#include <functional>
#include <string>

#include "private/vemo_log.h"
#include "vemo_vspace.h"

namespace vemo::vspace {

// Code of a layer kind this box does not support.
inline constexpr int kErrNotSupported = 0xD100;
// The result of a Create slot that is empty.
inline constexpr int kEmptyCreate = -99;
// Layer lock attempts and the pause between two of them.
inline constexpr int kLockAttempts = 201;
inline constexpr unsigned kLockPauseMs = 50;
// Longest key and entry of a status-file line read by space path.
inline constexpr size_t kMaxKey = 511;
inline constexpr size_t kMaxEntry = 1023;

// The layer kinds in use, bottom up, ended by a row whose type is 0: only
// their type and szName are read from these rows, so the code that finds a
// layer by its name links none of the drivers (private_vspace_names.cpp).
const VSPACE_LAYER_IMPL *Names();
// The number of kinds before the end row.
int NameCount();
// The row of a layer type with its name, or NULL (nothing logged).
const VSPACE_LAYER_IMPL *NameOf(int type);
// What Names() reads from: `rows` (ended by a type-0 row), or the box's own
// kinds for NULL. Only ReplaceRows calls it, so that both views stay one.
void ReplaceNames(const VSPACE_LAYER_IMPL *rows);

// The rows in use with their driver slots, in the order of Names()
// (private_vspace_table.cpp).
const VSPACE_LAYER_IMPL *Rows();
// The number of rows before the end row.
int RowCount();
// The row of a layer type, or NULL (nothing logged).
const VSPACE_LAYER_IMPL *RowOf(int type);
// Replaces the table by `rows` (ended by a type-0 row), names and slots, for
// tests of the generic layer code; NULL puts the box's own table back.
void ReplaceRows(const VSPACE_LAYER_IMPL *rows);

// The value of an item, or NULL when the hash lacks it.
const char *Item(const SzHash *pHash, const char *szName);
// True when the item is present and not empty.
bool HasLayerItem(const SzHash *pHash, const char *szName);
// Copies text into a buffer of cbBuf bytes; false (0x0100) when it does not fit.
bool CopyOut(const std::string &text, char *szBuf, size_t cbBuf);

// The row a layer driver works through: NULL when its arguments were bad
// ("Bad Parameters" logged at the caller's line, 0x0D00) or the kind has no
// row (0xD100).
const VSPACE_LAYER_IMPL *DriverRow(bool argsOk, int type, SourcePos where);
// After a layer was built or activated: records the device it exposes
// (device, a buffer of VSPACE_DEVICE_SIZE bytes) with the space's SPACE and
// REFERENCE in the hash and copies it out. 0 or -1.
int RecordLayerDevice(SzHash **ppHash, const SPACE_INFO *pSpace, const VSPACE_LAYER_IMPL &row, char *device,
                      char *szDevice, size_t cbDevice);
// After a layer was taken down: drops it from the hash and copies out the
// device beneath it. 0 or -1.
int DropLayerDevice(SzHash *pHash, const VSPACE_LAYER_IMPL &row, const char *szUnder, char *szDevice, size_t cbDevice);

// Reads the status file under its lock (through virtual_space_layer_open),
// handing each line's entry (line end, then the closing quote removed) to
// fn until it returns false. 0, or -1 (0x8100 when the file cannot be
// opened under the lock).
int ForEachEntry(const std::function<bool(const std::string &entry)> &fn);

// The layer hash of a space: an existing *ppHash is emptied, else one is
// allocated; the space's line read by its path, or SPACE and REFERENCE
// alone when it has none. 0, or -1 (logged; the hash freed and cleared).
int LoadHash(const SPACE_INFO *pSpace, SzHash **ppHash);

// The slots of a row as the generic layer code calls them: an empty slot
// is never called. Create answers -99, Load, UnLoad, Delete and Resize -1
// with a log line, IsSupport and CanDo 0, ConfGet no configuration,
// ConfSearch 0 (no entry).
int CallCreate(const VSPACE_LAYER_IMPL &row, const char *szUnder, SPACE_INFO *pSpace, void *pEntry, char *szDevice);
int CallLoad(const VSPACE_LAYER_IMPL &row, const char *szUnder, SPACE_INFO *pSpace, void *pEntry, char *szDevice);
int CallUnLoad(const VSPACE_LAYER_IMPL &row, const char *szLayerDevice, SPACE_INFO *pSpace);
int CallDelete(const VSPACE_LAYER_IMPL &row, const char *szLayerDevice, SPACE_INFO *pSpace, const char *szUnder);
int CallResize(const VSPACE_LAYER_IMPL &row, SPACE_INFO *pSpace, const char *szUnder);
int CallIsSupport(const VSPACE_LAYER_IMPL &row);
int CallCanDo(const VSPACE_LAYER_IMPL &row, int spaceType, void *pEntry, int action);
void *CallConfGet(const VSPACE_LAYER_IMPL &row);
// The space's entry in the configuration, or NULL.
void *CallConfSearch(const VSPACE_LAYER_IMPL &row, SPACE_INFO *pSpace, void *pConf);
void CallConfFree(const VSPACE_LAYER_IMPL &row, void *pConf);

// The index of the row of a type in Rows(), or -1.
int RowIndex(int type);

}  // namespace vemo::vspace

#endif
