// The semctl argument of the storage action locks.
#ifndef VEMO_SPACE_SEM_H
#define VEMO_SPACE_SEM_H

#include <sys/sem.h>

namespace vemo::spaces {

union SemArg {
    int val;
    struct semid_ds *buf;
    unsigned short *array;
};

}  // namespace vemo::spaces

#endif
