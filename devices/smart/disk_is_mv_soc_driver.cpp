/*
 * Looks up the SATA driver name of a disk's SCSI hosts in sysfs. The answer is 1 on a match and 0
 * when no host file gives one; -1 means a null name or no host file found. A file that cannot be
 * opened is skipped, so it counts as no match.
 */
#include <glob.h>
#include <stdio.h>
#include <string.h>

#include "private/vemo_log.h"
#include "vemo_smart.h"

// 1 when a SCSI host of the disk names the Marvell SoC SATA driver.
extern "C" int disk_is_mv_soc_driver(const char *szDev)
{
    if (!szDev) {
        VEMO_LOG("Bad parameter");
        return -1;
    }
    const char *slash = strrchr(szDev, '/');
    const char *name = slash ? slash + 1 : szDev;
    char pattern[256];
    snprintf(pattern, sizeof pattern, "/sys/block/%s/device/../../scsi_host/host*/proc_name", name);

    glob_t g;
    memset(&g, 0, sizeof g);
    int rc = glob(pattern, 0, nullptr, &g);
    if (rc != 0 || g.gl_pathc == 0) {
        VEMO_LOG("Can't get sata chip name from pattern %s", pattern);
        globfree(&g);
        return -1;
    }
    static const char kMvSata[] = "mvSata\n";
    int answer = 0;
    for (size_t i = 0; i < g.gl_pathc && !answer; i++) {
        FILE *fp = fopen(g.gl_pathv[i], "re");
        if (!fp) {
            VEMO_LOG("can't open %s", g.gl_pathv[i]);
            continue;
        }
        char text[16] = "";
        if (!fgets(text, sizeof text, fp)) text[0] = '\0';
        fclose(fp);
        // Comparing over the length read lets "mvSata" match with or without its newline. Eight
        // covers the seven characters and the terminator, and an empty read cannot match.
        size_t len = strlen(text);
        if (len > 8) len = 8;
        if (len > 0 && strncmp(text, kMvSata, len) == 0) answer = 1;
    }
    globfree(&g);
    return answer;
}
