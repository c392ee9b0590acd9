// UPDTUmountRoot: force-unmounts /tmpRoot.
#include "updater/analyse/updt_version.h"
#include "vlibc_proc.h"

// CheckPackageSize calls this after failed checks too, mounted or not.
extern "C" int UPDTUmountRoot(void) { return VLIBCProcExec("/bin/umount", "-f", UPDT_ROOT_MOUNT, (char *)NULL); }
