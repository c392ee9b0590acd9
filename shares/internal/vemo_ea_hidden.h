// The hidden directory names of the attribute store.
#ifndef VEMO_EA_HIDDEN_H
#define VEMO_EA_HIDDEN_H

namespace vemo::ea {

// Ended by an empty slot; compared without regard to case.
inline constexpr const char *kHiddenDirs[] = {"@eaDir", "@tmp", ""};

}  // namespace vemo::ea

#endif
