// The files of the staging for the next boot, on the update volume and in
// the patch directory, and the moves between the two that the staging and
// its undo share.
#ifndef VEMO_UPDATER_STAGING_FILES_H
#define VEMO_UPDATER_STAGING_FILES_H

#include <string>

namespace vemo::staging {

struct Names {
    std::string tar, tgz, packages, indexdb;  // on the volume
    // Where each item is written or moved before it is whole and synced:
    // no partial item ever has its final name.
    std::string tmpTar, tmpTgz, tmpPackages, tmpIndexdb;
    std::string srcTgz, srcPackages, srcIndexdb;  // in the patch directory
};

// The names of the staging on gszVolume for the patch in gszPatchDir.
Names NamesNow();

bool Exists(const std::string &path);

// Removes a file, or a folder with everything in it. true when it is gone.
bool Remove(const std::string &path, bool folder);

bool Move(const std::string &from, const std::string &to);

// Puts back an item whose move was started. Only in the patch: it never
// left. Only on the volume: it was moved, it goes back. In both (a move
// across file systems cut short): a file in the patch is whole (the source
// goes only after the copy is done); a folder gets back what it lacks from
// the volume's copy, whose files are whole wherever the patch's are gone.
// The volume's copy then goes: this run made it.
void PutBack(const std::string &staged, const std::string &source, bool folder);

}  // namespace vemo::staging

#endif
