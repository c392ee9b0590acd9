// Helpers of the external-disk code.
#include "services/vemo_ext_disks.h"

#include <string.h>

#include <initializer_list>
#include <sys/statfs.h>

#include "vemo_disk.h"
#include "vemo_share.h"
#include "vemo_usb.h"
#include "vlibc_file.h"

namespace vemo {

// Works out what an external disk's volume is called and how full it is, from its mount point and
// device name. ExtVolumeShareNames tries three sources in turn: the share map through
// ShareFromMap, the words within the mount point, and last a backup-disk check on the device. The
// word table it is given, such as that of ExtWordsUsb or ExtWordsSata, supplies the names, and
// CopyText writes the results into the caller's buffers. SplitTokens and HotplugLineNode return
// views, so the text passed in must outlive their results.
std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view delims)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = text.find_first_not_of(delims, i);
        if (start == std::string_view::npos) break;
        size_t end = text.find_first_of(delims, start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

std::string_view HotplugLineNode(std::string_view line)
{
    // The equals sign counts as a separator too, so "sdb1=x y" gives "sdb1".
    constexpr std::string_view kDelims = " =\t\n";
    size_t start = line.find_first_not_of(kDelims);
    if (start == std::string_view::npos) return {};
    size_t end = line.find_first_of(kDelims, start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool ExtVolumeSizesMB(const std::string &mountPoint, unsigned long long *pTotalMB, unsigned long long *pUsedMB)
{
    struct statfs64 st;
    if (statfs64(mountPoint.c_str(), &st) != 0) return false;
    const unsigned long long bsize = static_cast<unsigned long long>(st.f_bsize);
    // Adding 0xFFFFF before the shift rounds up to whole MiB, so a single 512-byte block counts as
    // 1, not 0.
    const unsigned long long total = (static_cast<unsigned long long>(st.f_blocks) * bsize + 0xFFFFF) >> 20;
    // f_bavail leaves out the blocks reserved for root, so these count as used in the subtraction
    // below.
    const unsigned long long avail = (static_cast<unsigned long long>(st.f_bavail) * bsize + 0xFFFFF) >> 20;
    *pTotalMB = total;
    *pUsedMB = total - avail;
    return true;
}

std::string ExtVolumeFsTypeName(const std::string &mountType)
{
    return mountType == "fuseblk" ? std::string("ntfs") : mountType;
}

const ExtDiskWords &ExtWordsUsb()
{
    // Built once, on the first call; the reference returned stays valid for later callers.
    static const ExtDiskWords w = {"usbshare", "/volumeUSB", "usbbackup", DISK_USB_GUID_TABLE};
    return w;
}

const ExtDiskWords &ExtWordsSata()
{
    static const ExtDiskWords w = {"satashare", "/volumeSATA", "satabackup", DISK_ESATA_GUID_TABLE};
    return w;
}

void CopyText(char *szBuf, size_t cb, std::string_view text)
{
    if (cb == 0) return;
    // One byte is kept for the terminator: with cb 4, "abcdef" becomes "abc".
    size_t n = text.size() < cb - 1 ? text.size() : cb - 1;
    memcpy(szBuf, text.data(), n);
    szBuf[n] = '\0';
}

std::string VolumeNumberText(std::string_view mountPoint, std::string_view prefix)
{
    // With the prefix "/volumeUSB", "/volumeUSB12/x" gives "12"; a mount point that starts
    // otherwise gives empty text.
    if (mountPoint.substr(0, prefix.size()) != prefix) return {};
    std::string_view rest = mountPoint.substr(prefix.size());
    size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    return std::string(rest.substr(0, n));
}

namespace {

// The share map entry of the disk's GUID: name and path of the record.
bool ShareFromMap(const ExtDiskWords &words, const std::string &devName, const std::string &mountPoint,
                  std::string &name, std::string &path)
{
    char szGuid[256];
    if (VLIBCFileGetKeyValue(words.guidTable, devName.c_str(), szGuid, sizeof szGuid, 0) <= 0) return false;
    // The key is the GUID, a bar and whatever follows the last dash: a mount point ending in
    // "usbshare1-2" gives the GUID and "|2", one without a dash stops at the bar.
    std::string key = std::string(szGuid) + "|";
    size_t dash = mountPoint.rfind('-');
    if (dash != std::string::npos) key += mountPoint.substr(dash + 1);

    VEMOSHARE *pShare = nullptr;
    bool found = false;
    if (VEMOShareMapGet(key.c_str(), &pShare) > 0 && pShare && pShare->szName) {
        name = pShare->szName;
        path = pShare->szPath ? pShare->szPath : "";
        found = true;
    }
    // Freed whether or not it was usable; name and path already hold their own copies.
    if (pShare) VEMOShareFree(pShare);
    return found;
}

}  // namespace

// Both buffers must hold cb bytes. *pIsBackup is written in the last fallback alone, and then only
// to 1, so the caller must give it a starting value.
void ExtVolumeShareNames(const ExtDiskWords &words, const std::string &devName, const std::string &mountPoint,
                         const ExtShareNaming &naming, char *szShareName, char *szSharePath, size_t cb, int *pIsBackup)
{
    std::string name, path;
    if (ShareFromMap(words, devName, mountPoint, name, path)) {
        CopyText(szShareName, cb, name);
        CopyText(szSharePath, cb, path);
        return;
    }

    // The mount point names the share: /volumeUSB1/usbshare1-2 ...
    for (const char *word : {words.share, words.backup}) {
        size_t at = mountPoint.find(word);
        if (at == std::string::npos) continue;
        // Comparing pointers is enough, as word was taken from one of these two fields.
        const bool isShareWord = word == words.share;
        if (isShareWord && naming.cardReader) {
            name = "sdshare1";
            if (naming.partNum > 0) name += "-" + std::to_string(naming.partNum);
        } else {
            name = mountPoint.substr(at);
            // Only the bare word gets a suffix: "/volumeUSB1/usbshare" is extended, while
            // "usbshare1-2" already carries its numbers and stays as it is.
            if (name.size() == strlen(word)) name += isShareWord ? naming.shareSuffix : naming.backupSuffix;
        }
        CopyText(szShareName, cb, name);
        CopyText(szSharePath, cb, mountPoint);
        return;
    }

    // Neither: a backup disk is shared as its backup word, any other disk
    // by the number of its volume.
    unsigned char sector[512];
    int fsType = -1;
    const std::string devPath = "/dev/" + devName;
    // A result of 0 marks a backup disk.
    if (usbbkp_is_dev_bkp_disk(devPath.c_str(), sector, &fsType) == 0) {
        name = words.backup;
        if (pIsBackup) *pIsBackup = 1;
    } else {
        // "/volumeUSB3" gives "usbshare3".
        name = std::string(words.share) + VolumeNumberText(mountPoint, words.volume);
    }
    CopyText(szShareName, cb, name);
    // The folder is the bare word without the number, so the share "usbshare3" has the path
    // "/volumeUSB3/usbshare".
    CopyText(szSharePath, cb, mountPoint + "/" + (name == words.backup ? words.backup : words.share));
}

}  // namespace vemo
