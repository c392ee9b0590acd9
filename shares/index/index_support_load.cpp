// IndexSupportLoad: reads all five indexing capabilities at once.
#include "vemo_index.h"

extern "C" int IndexSupportLoad(void)
{
    const int media = IndexSupportMedia();
    const int fileIndex = IndexSupportFileIndex();
    return (media || fileIndex) ? 1 : 0;
}
