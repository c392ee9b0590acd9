// LVM in the sandbox: Debian's lvm2 with activation off, the device-mapper
// stand-in for dmsetup and the LV-node wrappers, and md array nodes that are
// loop devices over image files (LVM takes only block devices as PVs).
#ifndef LVM_FIXTURES_H
#define LVM_FIXTURES_H

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "testkit.h"

namespace lvm_fixtures {

// lvm.conf for the sandbox, the supported-RAID setting and the stand-ins.
inline void InstallLvm()
{
    using vemo::test::InstallStandin;
    using vemo::test::WriteFile;
    const std::string conf = vemo::test::SourceDir() + "/tools/standins/lvm.conf";
    WriteFile("/etc/lvm/lvm.conf", vemo::test::ReadFile(conf).value_or(""));
    WriteFile("/etc.defaults/vemoinfo.conf",
              "internalportcfg=\"0xff\"\nesataportcfg=\"0x0\"\n"
              "usbportcfg=\"0x30000\"\nsupportraid=\"yes\"\n");
    for (const char *tool : {"dmsetup", "vgchange", "lvcreate", "lvextend", "lvremove", "vgremove"})
        InstallStandin("dm", std::string("/sbin/") + tool);
}

// /dev/mdN as the node of a loop device over an image of `bytes` bytes.
class LoopMd {
public:
    LoopMd(int num, unsigned long long bytes) : node_("/dev/md" + std::to_string(num))
    {
        const std::string image = "/tmp/md" + std::to_string(num) + ".img";
        vemo::test::WriteFile(image, "");
        if (truncate(image.c_str(), static_cast<off_t>(bytes)) != 0) return;
        loop_ = std::make_unique<vemo::test::LoopDevice>(image);
        struct stat st;
        if (!loop_->Ok() || stat(loop_->Path().c_str(), &st) != 0) return;
        unlink(node_.c_str());
        ok_ = mknod(node_.c_str(), S_IFBLK | 0660, st.st_rdev) == 0;
    }
    bool Ok() const { return ok_; }
    const std::string &Path() const { return node_; }

private:
    std::string node_;
    std::unique_ptr<vemo::test::LoopDevice> loop_;
    bool ok_ = false;
};

// Runs Debian's lvm with `words` (for what the library has no operation
// of, such as vgcreate); the exit status.
inline int Lvm(const std::string &words)
{
    return system(("/sbin/lvm " + words + " >/dev/null 2>&1").c_str()) == 0 ? 0 : 1;
}

// Standard output of a shell command (for checking only).
inline std::string Capture(const std::string &cmd) { return vemo::test::ShellOutput(cmd); }

}  // namespace lvm_fixtures

#endif
