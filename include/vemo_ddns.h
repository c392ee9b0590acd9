/* The sections of the dynamic-DNS settings file (/etc/ddns.conf), one per
 * provider entry, as a linked list.
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_DDNS_H
#define VEMO_DDNS_H

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_DDNS_CONF "/etc/ddns.conf"

/* One node; one zeroed heap block each. */
typedef struct _tag_VEMO_DDNS_SECTION {
    char szName[16]; /* the section name, cut to 15 characters */
    struct _tag_VEMO_DDNS_SECTION *pNext;
} VEMO_DDNS_SECTION;

/* Lists the sections of `szFile` into *ppList, the last section first. The
 * number of nodes (0: none, *ppList untouched), or -1 (0x0D00 bad
 * arguments; a failed allocation frees what was made). */
int VEMODDNSEnumSection(const char *szFile, VEMO_DDNS_SECTION **ppList);

/* Frees every node of the list; NULL is accepted. */
void VEMODDNSSectionListFree(VEMO_DDNS_SECTION *pList);

#ifdef __cplusplus
}
#endif

#endif
