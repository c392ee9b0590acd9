// Which share paths the NFS rules also keep in /etc/exports_map.
#ifndef VEMO_SERVICES_NFSMAP_H
#define VEMO_SERVICES_NFSMAP_H

namespace vemo {

// True on a box with expansion units, and for the share paths of USB and
// eSATA disks (/volumeUSB..., /volumeSATA...).
bool NfsPathIsMapped(const char *szPath);

}  // namespace vemo

#endif
