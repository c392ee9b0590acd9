/*
 * Creates or deletes one partition, chosen by its number, with a single sfdisk run whose output
 * goes to a file in /tmp named after the operation and the disk. Creation uses the start, size and
 * type of the element; deletion reads only its number and passes zeros for the rest.
 */
#include <string>
#include <vector>

#include "private/vemo_log.h"
#include "vemo_sfdisk.h"
#include "vemo_partition.h"

using vemo::sfdisk::Dec;
using vemo::sfdisk::Hex;

extern "C" int partition_exec(int op, const char *szDisk, const PARTITION_ELEMENT *pElem)
{
    if (!szDisk || !pElem || (op != PARTITION_OP_CREATE && op != PARTITION_OP_DELETE)) {
        VEMO_LOG("Bad parameters");
        return -1;
    }
    const std::string name = vemo::sfdisk::FileNameOf(szDisk);
    const std::string num = "-N" + std::to_string(pElem->partNum);
    std::vector<std::string> args;
    std::string out;
    if (op == PARTITION_OP_CREATE) {
        // Number 1 goes through partition_table_add first; higher numbers work on the table as it
        // stands.
        if (pElem->partNum == 1 && partition_table_add(szDisk) != 0) {
            VEMO_LOG("Failed to partition disk %s", szDisk);
            return -1;
        }
        // A size of 0 becomes "-z-1", while 2048 becomes "-z2048".
        std::string size = pElem->ullSize ? "-z" + Dec(pElem->ullSize) : std::string("-z-1");
        args = {num,
                "-uS",
                "-q",
                "-f",
                "-j" + Dec(pElem->ullStart),
                size,
                "-t" + Hex(static_cast<unsigned int>(pElem->type)),
                "-F",
                szDisk};
        out = "/tmp/partition." + name;
    } else {
        args = {num, "-q", "-f", "--no-reread", "-o0", "-z0", "-t0", "-F", "-D", szDisk};
        out = "/tmp/partition_create." + name;
    }
    // The file is emptied first, so it holds the output of the latest run only.
    int rc = vemo::sfdisk::Run(args, vemo::sfdisk::Output::kTruncate, out);
    if (rc != 0) {
        VEMO_LOG("Failed to [%s], err=%d", vemo::sfdisk::CommandLine(args).c_str(), rc);
        return -1;
    }
    return 0;
}
