// sata_dev_enum: placeholder; answers as a box without eSATA disks.
extern "C" int sata_dev_enum(void) { return 0; }
