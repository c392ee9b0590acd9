// Helpers of the index clients: the cached capability flags, the queue
// lines already present, path tests shared by the file-index and the media
// queue.
#ifndef VEMO_INDEX_CLIENT_H
#define VEMO_INDEX_CLIENT_H

#include <string>

namespace vemo::shares {

// Capability keys of /etc.defaults/vemoinfo.conf, in the order of the cache.
enum IndexFlag { kFlagPhoto, kFlagMediaService, kFlagVideoHall, kFlagPhotoPersonal, kFlagFileIndex, kFlagCount };

// 1 when the flag's key is "yes" (read once per process), else 0.
int IndexFlagGet(IndexFlag flag);

// True when a line of the file equals `line` (without its newline, ASCII
// case ignored). A missing file holds none.
bool QueueHasLine(const std::string &file, const std::string &line);

// True when the text holds a CR or a LF: such a path would split or inject
// a queue line.
bool BreaksQueueLine(const std::string &path);

// True when `path` lies in the recycle bin at the root of the share folder
// (the rest after the folder and its '/' is "#recycle" or "#recycle/...").
bool InShareRecycleBin(const std::string &shareFolder, const std::string &path);

// The path relative to the share folder (the folder and its '/' taken off;
// the folder itself gives "").
std::string RelativeToShare(const std::string &shareFolder, const std::string &path);

// The attribute-store path <volume>/@eaDir/<share folder>/<stream> of a
// share folder into *pOut. False with the error state set.
bool ShareIndexFile(const char *szShareFolder, const char *szStream, std::string *pOut);

// The same for a share by name into the caller's buffer: the path's length,
// or -1 (the share lookup's code, 0xC300 when it does not fit).
int ShareIndexFileByName(const char *szName, const char *szStream, char *szBuf, int cbBuf);

}  // namespace vemo::shares

#endif
