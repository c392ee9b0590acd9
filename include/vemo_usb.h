/* USB and SD devices: the device nodes the hot-plug handling records in
 * /tmp/usbtab (USB disks, printers, network devices) and /tmp/satatab
 * (eSATA disks), one USB device as the kernel's device list describes it,
 * with names from the box's USB ID list, card readers, and the prepared USB
 * backup disk.
 *
 * /tmp/usbtab and /tmp/satatab hold one device per line; the first token
 * (tokens separated by blank, '=', tab or newline) is the node name under
 * /dev. A /tmp/usbtab line is "name=value", the last two '/'-separated
 * parts of the value being the USB bus and device numbers (decimal).
 *
 * Threads and processes: the SDK's rule (docs/architecture.md). */
#ifndef VEMO_USB_H
#define VEMO_USB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Device classes: one bit each, OR-ed into the masks of usb_dev_enum. */
#define USB_DEV_CLASS_OTHER 1   /* any other node name */
#define USB_DEV_CLASS_DISK 2    /* "sd..." or "usb..." */
#define USB_DEV_CLASS_PRINTER 4 /* "lp..." */
#define USB_DEV_CLASS_NET 8     /* "ip..." */
#define USB_DEV_CLASS_ESATA 16  /* "sd..." listed in /tmp/satatab */

#define USB_DEV_TABLE "/tmp/usbtab"
#define SATA_DEV_TABLE "/tmp/satatab"
#define USB_CARDREADER_TABLE "/tmp/cardreader"
#define USB_KERNEL_DEVICES "/proc/bus/usb/devices"
#define USB_ID_MAP "/usr/vemo/etc.defaults/usb.map"

/* The kind tag of a USB backup disk in sector 16064 (with its NUL), and
 * the start sector of its first partition. */
#define USB_BACKUP_TAG "U6S5B4B3K2P1M0G"
#define USB_BACKUP_TAG_SECTOR 16064
#define USB_BACKUP_PART_START 16065

/* One USB device; caller storage filled by usb_dev_get_info. */
typedef struct {
    int devClass;             /* class of the node name (1, 2, 4 or 8) */
    int busNum;               /* "Bus" of the T: line */
    int level;                /* "Lev" */
    int devNum;               /* "Dev#" */
    int speed;                /* "Spd" as a whole number (1.5 reads 1) */
    int ifClass;              /* "Cls" of the first interface line (0 without one) */
    int ifSubClass;           /* "Sub" of that line (0 without one) */
    int port;                 /* "Port" */
    int vendorId;             /* "Vendor" of the P: line */
    int productId;            /* "ProdID" */
    int numIfs;               /* "#Ifs" of the C: line */
    char szDriver[128];       /* "Driver" of the interface line */
    char szManufacturer[128]; /* from the USB ID list, else the S: line */
    char szProduct[128];      /* from the USB ID list, else the S: line */
    char szSerial[128];       /* "SerialNumber" */
    char szUniqueId[128];     /* "vvvv:pppp:serial" when all three are known, else "" */
} USB_DEV_INFO;

/* Lists the nodes of the classes in `classMask` (bits 2, 4, 8 read
 * /tmp/usbtab; bit 16 reads /tmp/satatab alone). Disk nodes are listed only
 * when /dev/<name> opens. With no buffer and size 0 it counts; otherwise
 * `pBuf` (`cbBuf` bytes) gets an array of char pointers from its start and
 * the names stored downward from its end. `*pcbNeeded` gets the bytes a
 * buffer needs (each name, its NUL and one pointer). The number of nodes;
 * 0 without the table; -1 (0x0D00, 0x0100 a buffer too small, 0x0A00 a
 * read error). */
int usb_dev_enum(int classMask, void *pBuf, int cbBuf, int *pcbNeeded);

/* Fills `pInfo` for the node (sdq, lp0 ...) from the kernel's USB device
 * list. 0; -1 (0x0D00; no code when the node has no medium). */
int VEMOUSBDevGetInfo(const char *szDevName, USB_DEV_INFO *pInfo);

/* Fills `pInfo` with the device of bus `busNum` and device `devNum` of
 * /proc/bus/usb/devices, the class coming from the node name. 0; -1
 * (0x0200, 0x0900, or no such device). */
int usb_dev_get_info(const char *szDevName, USB_DEV_INFO *pInfo, int busNum, int devNum);

/* The bus and device numbers of a node from /tmp/usbtab. 0 / -1. */
int VEMOUSBIGetNumByName(const char *szDevName, int *pBusNum, int *pDevNum);

/* The vendor and product names of the ids from the USB ID list, each cut
 * to its buffer's size - 1. 0 when the list ends the vendor's products
 * without a match or the product was found; 0 without looking for the
 * Linux root hubs (vendor 0x1d6b); -1 for bad arguments, no list (0x0900)
 * or a vendor not listed. A vendor name may be written even when the
 * answer is -1. */
int usb_dev_lookup(unsigned long vendorId, char *szVendor, int cbVendor, unsigned long productId, char *szProduct,
                   int cbProduct);

/* 1 when the disk (sdq) is an SD card reader, else 0. */
int usb_is_cardreader(const char *szDevName);

/* 0 when the disk (/dev/sdq) is a prepared USB backup disk, -1 when not or
 * when it cannot be read. `pSector` is a buffer of at least 512 bytes;
 * `*pFsType` gets the FS_TYPE code of its file system (-1 unknown). */
int usbbkp_is_dev_bkp_disk(const char *szDevPath, void *pSector, int *pFsType);

/* 0 when sector 16064 of the disk holds the backup-disk tag, else -1.
 * `pSector` (512 bytes) receives the sector. */
int usbbkp_mark_check(const char *szDevPath, void *pSector);

#ifdef __cplusplus
}
#endif

#endif
