// The exports files: the parser library's handle and the writers of the
// file layout (every path entry on a line of its own that begins with a
// newline, then the escaped path and one "\t<client>(<options>)" item per
// client; no final newline).
#ifndef VEMO_SERVICES_NFSEXPORTS_H
#define VEMO_SERVICES_NFSEXPORTS_H

#include <string>

#include "vemo_exportent.h"
#include "vemo_nfs.h"

namespace vemo {

// The loaded parser library (nfs_dl_open_func), or NULL.
extern void *g_exportentLib;

// Appends "\n" and the path with control characters, white space, '"',
// '\\' and '#' as "\\%03o". False with 0x0100 when the escaped form does
// not fit EXPORTENT_PATH_MAX bytes.
bool ExportsWritePath(std::string &out, const char *szPath);

// Appends the client item of a parsed or built record; a pattern that
// IsExportClient refuses but CanQuoteClient takes (a client read from a
// quoted item) is written in double quotes. False with 0x0D00, nothing
// appended, for a pattern that cannot be written at all.
bool ExportsWriteClient(std::string &out, const EXPORTENT &entry);

// Appends the path and one client item per rule. False with 0x0D00 for an
// empty path, a client pattern or squash value that cannot be written,
// 0x0100 for a path too long.
bool ExportsWriteRules(std::string &out, const char *szPath, const VEMO_NFS_EXT_RULE *pRules);

// True when the client pattern can stand in an exports file as it is: not
// empty, not beginning with '-', no blank, control character or character
// of the format's syntax.
bool IsExportClient(const char *szClient);

// True when the pattern reads back whole in double quotes: not empty, not
// beginning with '-', no control character, '"' or '(' (which ends a
// client even in quotes).
bool CanQuoteClient(const char *szClient);

}  // namespace vemo

#endif
