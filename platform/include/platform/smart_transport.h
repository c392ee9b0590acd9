// The transports of ATA commands to a disk: HDIO_DRIVE_CMD,
// HDIO_GET_IDENTITY, SCSI_IOCTL_SEND_COMMAND (the Marvell SoC SATA
// pass-through) and SG_IO. On a device node they are the kernel's ioctls.
// A regular file standing for a disk answers from the pages stored beside
// it, in the directory "<file>.smart/":
//
//   identity         512 bytes of IDENTIFY DEVICE data (as the disk sends it)
//   packet_identity  512 bytes of IDENTIFY PACKET DEVICE data
//   values           512 bytes of SMART READ DATA
//   thresholds       512 bytes of SMART READ THRESHOLDS
//   selftest_log     512 bytes of the self-test log (SMART READ LOG, address 6)
//   power_mode       the CHECK POWER MODE answer as decimal text (default 255)
//   disabled         present: S.M.A.R.T. is off; the SMART READ commands fail
//                    until SMART ENABLE OPERATIONS removes the file
//
// A missing page makes its command fail with EIO; a file without the
// directory answers no command at all (ENOTTY).
#ifndef VEMO_PLATFORM_SMART_TRANSPORT_H
#define VEMO_PLATFORM_SMART_TRANSPORT_H

#include <scsi/sg.h>

namespace vemo::platform {

// HDIO_DRIVE_CMD with the 4-byte register block {command, sector number,
// feature, sector count} followed by the data area; NULL probes the
// transport. 0, or -1 with errno set.
int HdioDriveCmd(int fd, unsigned char *args);

// HDIO_GET_IDENTITY into 512 bytes. 0, or -1 with errno set.
int HdioGetIdentity(int fd, void *identity);

// SCSI_IOCTL_SEND_COMMAND with {u32 in length, u32 out length, data}; NULL
// probes. 0, or -1 with errno set.
int ScsiIoctlSendCommand(int fd, void *request);

// SG_IO. 0, or -1 with errno set.
int SgIo(int fd, sg_io_hdr_t *hdr);

}  // namespace vemo::platform

#endif
