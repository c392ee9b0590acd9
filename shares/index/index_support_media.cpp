// IndexSupportMedia: whether the box has any media-indexing capability.
#include "vemo_index.h"

extern "C" int IndexSupportMedia(void)
{
    static int cached = -1;  // unknown until the first call
    if (cached < 0)
        cached = (IndexSupportPhoto() || IndexSupportMediaService() || IndexSupportVideoHall() ||
                  IndexSupportPhotoPersonal())
                     ? 1
                     : 0;
    return cached;
}
