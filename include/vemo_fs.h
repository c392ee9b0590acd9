/* File systems: the mounted ones, their types and the directory helpers
 * (vemo_fs_info.h), and the GUID behind an external volume
 * (vemo_fs_ext_dev.h). */
#ifndef VEMO_FS_H
#define VEMO_FS_H

#include "vemo_fs_ext_dev.h"
#include "vemo_fs_info.h"

#endif
