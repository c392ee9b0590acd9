/* Configuration files of the box: key=value files, [section] files and
 * line files, rewritten safely through a synced temporary file and a
 * rename, plus the small file and directory helpers of the core library.
 *
 * Grammar shared by every reader: a line is the text up to and including
 * its newline (the last one may lack it); a line whose first character is
 * ';' or '#' is a comment; keys and values are trimmed of tab, newline,
 * carriage return and space and then of one pair of surrounding double
 * quotes; an empty value reads like a missing key.
 *
 * No function here takes a lock: callers that share a file with other
 * processes take its lock bit first (vlibc_lock.h).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); processes as said above. */
#ifndef VLIBC_FILE_H
#define VLIBC_FILE_H

#include <stddef.h>
#include <stdio.h>

#include "vlibc_szhash.h"
#include "vlibc_szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Flags of the line functions, of VLIBCFileGetKeyValue (0x1 only) and of
 * the directory listing, OR-ed into one non-negative int. */
typedef enum {
    FILE_MATCH_LAST = 0x1,      /* the last matching line instead of the first */
    FILE_MATCH_START = 0x2,     /* the pattern stands at the start of the line */
    FILE_MATCH_END = 0x4,       /* the pattern stands at the end of the line text */
    FILE_ENUM_DIR = 0x40,       /* VLIBCFileEnumDir: list directories */
    FILE_ENUM_REG = 0x80,       /* VLIBCFileEnumDir: list regular files */
    FILE_INSERT_AFTER = 0x200,  /* VLIBCFileAddLine: insert after the matching line */
    FILE_MATCH_CASELESS = 0x400 /* compare the UTF-8 upper-cased texts */
} FileMatchFlags;

/* The pair format of the writers when they are given NULL. */
#define VLIBC_FILE_DEFAULT_FORMAT "%s=%s\n"

/* ---- Key-value files ------------------------------------------------ */

/* Copies the trimmed value of `szKey` into `szValue` (`cbValue` bytes; a
 * NULL buffer with size 0 asks only for the size). `flags` 0x1 takes the
 * last matching line. Returns the value's length plus one; 0 with 0x2000
 * when the key is missing or its value empty; -1 with 0x0D00, 0x0900
 * (cannot be opened) or 0x0100 (the value does not fit: the buffer keeps
 * its old content). */
int VLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szValue, size_t cbValue, int flags);

/* 1 when the value of `szKey` equals `szValue` ignoring ASCII case,
 * `defaultValue` when the key is missing or empty, 0 otherwise and when the
 * file cannot be read. */
int VLIBCFileCheckKeyValue(const char *szFile, const char *szKey, const char *szValue, int defaultValue);

/* Replaces the first line of `szKey` (keeping the key as it is spelled
 * there) and drops its later lines, or appends the pair; a missing file is
 * created. `szFormat` has two "%s", key then value (NULL: "%s=%s\n").
 * 1, or -1. */
int VLIBCFileSetKeyValue(const char *szFile, const char *szKey, const char *szValue, const char *szFormat);

/* One rewrite that sets every key of `pSet` (replacing its first line, or
 * appending it in the map's slot order) and drops the lines of every key of
 * `pRemove` (may be NULL). Both maps are consumed: handled keys are removed
 * from them. A missing file is created with mode 0644. The number of keys
 * written or removed, or -1. */
int VLIBCFileSetKeys(const char *szFile, SzHash *pSet, SzHash *pRemove, const char *szFormat);

/* Drops every line of `szKey`. The number of lines dropped; 0 with 0x2000
 * (file unchanged) when there was none; -1 on failure (0x0900 when the file
 * cannot be opened; a missing file is not created). */
int VLIBCFileRemoveKey(const char *szFile, const char *szKey);

/* Reads the lines made of a key (the first run of characters not in
 * `szSep`), one separator character and a value into `*ppHash`: every pair when `pKeys` is NULL or empty
 * (later lines win), else only the listed keys (first line wins). The
 * number of pairs in the map, or -1. */
int VLIBCFileGetKeys(const char *szFile, const SzList *pKeys, SzHash **ppHash, const char *szSep);

/* Reads every key=value line into `*ppHash` (later lines win). The number
 * of pairs in the map, or -1. */
int VLIBCFileGetPair(const char *szFile, SzHash **ppHash);

/* 1 when `szLine` is not a comment and its trimmed key (the text before
 * the first '=', or the whole line without one) equals `szKey`. */
int VLIBCFileLineKeyMatch(const char *szLine, const char *szKey);

/* 1 when the pair format holds "%s", then '=', then "%s", then a newline
 * (NULL counts as valid); 0 with 0x4000 otherwise. */
int VLIBCFileCheckFormat(const char *szFormat);

/* ---- Section files -------------------------------------------------- */

/* 1 when the line begins with '[' and its last non-blank character is ']'. */
int VLIBCFileIsSectionLine(const char *szLine, size_t cbLine);

/* 1 when the line is the header "[szSection]" (blanks may follow the ']'),
 * 0 when not, -1 with 0x0D00 for NULL arguments. */
int VLIBCFileMatchSection(const char *szLine, size_t cbLine, const char *szSection);

/* Adds the pairs of the section to `*ppHash` (existing keys replaced). The
 * number of pairs in the map afterwards (a missing section is no error), or
 * -1. */
int VLIBCFileGetSection(const char *szFile, const char *szSection, SzHash **ppHash);

/* Copies one value of one section into `szValue` (`cbValue` above 0).
 * 0, or -1: 0x2200 section missing or without pairs, 0x2000 key missing,
 * 0x0100 value does not fit, 0x0D00 bad arguments. */
int VLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey, char *szValue,
                             size_t cbValue);

/* Pushes the name of every section header onto `*ppList` in file order.
 * The list's count, or -1. */
int VLIBCFileEnumSection(const char *szFile, SzList **ppList);

/* Appends "[szSection]" and the pairs of `pHash` at the end of the file
 * (created when missing) unless the section exists. 1 added, 0 present,
 * -1 failure. */
int VLIBCFileAddSection(const char *szFile, const char *szSection, const SzHash *pHash, const char *szFormat);

/* Replaces the body of the section (and its name with `szNewName` unless
 * NULL) by the pairs of `pHash`; comments of the old body stay. 1 replaced,
 * 0 with 0x2000 when there is no such section, -1 failure. */
int VLIBCFileSetSection(const char *szFile, const char *szSection, const char *szNewName, const SzHash *pHash,
                        const char *szFormat);

/* Sets one key of an existing, non-empty section. 0, or -1. */
int VLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey, const char *szValue,
                             const char *szFormat);

/* Removes the section and its pairs (its comments stay). 1 removed, 0 with
 * 0x2000 when there is no such section, -1 failure. */
int VLIBCFileRemoveSection(const char *szFile, const char *szSection);

/* The rewrite behind VLIBCFileSetSection and VLIBCFileRemoveSection:
 * `flags` 0x1 writes the new section in place of every header of the name.
 * As VLIBCFileSetSection. */
int VLIBCFileModifySection(const char *szFile, const char *szSection, const char *szNewName, const SzHash *pHash,
                           int flags, const char *szFormat);

/* ---- Line files and file utilities ----------------------------------- */

/* 1 when the line matches the pattern under `flags` (0x2 start, 0x4 end,
 * 0x400 ignoring case, else anywhere); comment lines never match. */
int VLIBCFileLineMatch(const char *szLine, const char *szPattern, int flags);

/* Copies the first (0x1: last) matching line without its newline. Its
 * length plus one; 0 with 0x2000 when none matches; -1 with 0x0D00, 0x0900
 * or 0x0100 (the line does not fit). */
int VLIBCFileGetLine(const char *szFile, const char *szPattern, char *szBuf, size_t cbBuf, int flags);

/* Replaces the first (0x1: last) matching line by `szLine`, or deletes it
 * when `szLine` is NULL. A file that does not exist is created with the new
 * line (deleting from it changes nothing: 0 with 0x2000). 1, 0 with 0x2000
 * when no line matches, -1. */
int VLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szLine, int flags);

/* Inserts `szLine` before (0x200: after) the first (0x1: last) line that
 * matches `szPattern`; without a pattern the line goes first, or with 0x200
 * is appended in place. A missing file is created with the line. 1, 0 with
 * 0x2000 when the pattern matches no line, -1. */
int VLIBCFileAddLine(const char *szFile, const char *szPattern, const char *szLine, int flags);

/* Pushes the file's lines, newlines included, onto `*ppList` in pieces of
 * at most 1023 bytes. 0, or -1. */
int VLIBCFileReadLines(const char *szFile, SzList **ppList);

/* Pushes the names of the directory's entries (0x40 directories, 0x80
 * regular files, neither: both; links count as their targets) whose name
 * matches `szPattern` (NULL: every name) onto `*ppList`. The list's count,
 * or -1. */
int VLIBCFileEnumDir(const char *szDir, const char *szPattern, SzList **ppList, int flags);

/* 1 when the path is an existing regular file (links followed), else 0. */
int VLIBCFileExist(const char *szPath);

/* 1 when the absolute path is an existing directory, else 0. */
int VLIBCFileCheckDir(const char *szPath);

/* 0 when a regular file exists at the path or was created empty, else -1. */
int VLIBCFileTouch(const char *szPath);

/* Creates a unique file from `szTemplate` (ending in XXXXXX, changed in
 * place) and returns a write stream on it, or NULL. */
FILE *VLIBCFileTempfileOpen(char *szTemplate);

/* remove(), rename() and unlink() of the C library. */
int VLIBCFileRemove(const char *szPath);
int VLIBCFileRename(const char *szOldPath, const char *szNewPath);
int VLIBCFileUnlink(const char *szPath);

#ifdef __cplusplus
}
#endif

#endif
