// nfs_rule_delete: removes the NFS rules of a path from an exports file.
#include "vemo_nfs.h"

extern "C" int nfs_rule_delete(const char *szFile, const char *szPath) { return nfs_rule_set(szFile, szPath, nullptr); }
