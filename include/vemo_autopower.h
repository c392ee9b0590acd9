/* The BIOS device of the box (/dev/vemobios) and the auto power schedule. */
#ifndef VEMO_AUTOPOWER_H
#define VEMO_AUTOPOWER_H

#ifdef __cplusplus
extern "C" {
#endif

#define VEMO_BIOS_DEVICE "/dev/vemobios"

/* A descriptor of the BIOS device opened read-write, or -1. */
int vemobios_open(void);

#ifdef __cplusplus
}
#endif

#endif
