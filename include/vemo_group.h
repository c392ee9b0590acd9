/* The local group cache: three Berkeley DB files /tmp/.db.group.<kind>.3810
 * built from /etc/group (members normalised against the user cache) and
 * /etc/group_desc, rebuilt when a source changes, exactly as the user cache
 * (vemo_user.h).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md); as with the user cache, a
 * rebuild renames finished files into place, so no process reads a half-built
 * cache. A writer of /etc/group takes FILE_LOCK_GR exclusive; a rebuild renames
 * its files holding FILE_LOCK_PW and FILE_LOCK_GR shared, and only a build of
 * the sources as they are then. */
#ifndef VEMO_GROUP_H
#define VEMO_GROUP_H

#include <stdio.h>

#include "vlibc_bdb.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_GROUP_DB_BASE "/tmp/.db.group"

/* The three open files, in this order; closed by group_db_close. */
typedef struct {
    BdbHandle *pName; /* .name.3810: upper name -> "name:x:gid:members" */
    BdbHandle *pId;   /* .id.3810: "%016u" gid -> upper name (duplicates) */
    BdbHandle *pDesc; /* .desc.3810: upper name -> group_desc line */
} VEMO_GROUP_DB;

/* As user_db_open, user_db_close, user_db_check_and_rebuild,
 * VEMOUserDBRebuild and user_db_build. */
VEMO_GROUP_DB *group_db_open(void);
void group_db_close(VEMO_GROUP_DB *pDb);
int group_db_check_and_rebuild(VEMO_GROUP_DB **ppDb);
int VEMOGroupDBRebuild(void);
int group_db_build(VEMO_GROUP_DB *pDb);
/* Stores the modification times of /etc/group (id and name files) and
 * /etc/group_desc (desc file) as "#VEMO@SYNC@TIME", from the given open
 * streams or from streams opened here. 0, or -1 (0x0D00, 0x0900). */
int group_db_conf_sync_time_set(VEMO_GROUP_DB *pDb, FILE *fpGroup, FILE *fpGroupDesc);

#ifdef __cplusplus
}
#endif

#endif
