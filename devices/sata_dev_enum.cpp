// sata_dev_enum: stands in for the eSATA disk list until the eSATA disk
// code is built; it answers as a box without eSATA disks.
extern "C" int sata_dev_enum(void) { return 0; }
