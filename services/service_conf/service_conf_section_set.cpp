// service_conf_section_set: checks and writes one service section with its side effects.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "private/vemo_dir_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_run.h"
#include "vemo_firewall.h"
#include "vemo_port_range.h"
#include "vemo_service_conf.h"
#include "vemo_svcconf.h"
#include "vlibc_file.h"
#include "vlibc_info.h"

namespace {

constexpr char kRouterTool[] = "/usr/vemo/sbin/vemoroutertool";
// SetRouterRule compares this with the first line the tool prints, character for character, so it
// has to match the tool's wording exactly.
constexpr char kExceedMax[] = "Exceed max router rule";

// Either character would end the line early in the section file.
bool HasLineBreak(const char *text) { return strpbrk(text, "\r\n") != nullptr; }

// The request and section as the file and the tools can take them: a file
// name inside the directory, a section name that stays one header, texts
// that stay one line each.
bool Valid(const VEMO_SERVICE_CONF_REQ *pReq, const VEMO_SERVICE_CONF_SECTION *pSection)
{
    if (!pReq || !pSection) return false;
    // The upper bound 31 admits any combination of five flag bits, and the lower bound 1 demands
    // at least one. Of the two restart values only 2 leads to a restart.
    if (pReq->restart < 1 || pReq->restart > 2 || pReq->restart_flags < 1 || pReq->restart_flags > 31 ||
        pReq->mode < 1 || pReq->mode > 3 || pReq->op_flags < 1 || pReq->op_flags > 31 || pReq->location < 1 ||
        pReq->location > 3)
        return false;
    // The fields are fixed arrays that may lack a terminator, so their lengths are bounded by the
    // array size. A length equal to that size means no terminator was found, and the name is
    // refused below.
    std::string_view file(pReq->szFileName, strnlen(pReq->szFileName, sizeof pReq->szFileName));
    std::string_view service(pReq->szServiceName, strnlen(pReq->szServiceName, sizeof pReq->szServiceName));
    // A service name is handed to the router tool as an argument: one that
    // begins with '-' would read as an option.
    if (file.empty() || file.size() == sizeof pReq->szFileName || service.empty() ||
        service.size() == sizeof pReq->szServiceName || service.front() == '-')
        return false;
    // The name is appended to the directory path in WriteSection, so a '/' or a dot entry would
    // name something other than a file directly in it.
    if (file.find('/') != std::string_view::npos || file == "." || file == "..") return false;
    // These are the values service_conf_section_get insists on; a section without them could be
    // written but not read back.
    if (!pSection->pDstPorts || !pSection->szName[0] || !pSection->szDesc[0] || !pSection->szTitle[0]) return false;
    if (strnlen(pSection->szName, sizeof pSection->szName) == sizeof pSection->szName ||
        !vemo::IsServiceIdName(pSection->szName))
        return false;
    // texts and sizes are parallel arrays: a new field must be added to both at the same position.
    const char *texts[] = {pSection->szTitle,    pSection->szDesc,       pSection->szTitleKeySec,
                           pSection->szTitleKey, pSection->szDescKeySec, pSection->szDescKey};
    const size_t sizes[] = {sizeof pSection->szTitle,    sizeof pSection->szDesc,       sizeof pSection->szTitleKeySec,
                            sizeof pSection->szTitleKey, sizeof pSection->szDescKeySec, sizeof pSection->szDescKey};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++)
        if (strnlen(texts[i], sizes[i]) == sizes[i] || HasLineBreak(texts[i])) return false;
    return true;
}

// Creates the directory and its parents, as "mkdir -p" does.
bool MakeDirs(const std::string &dir)
{
    // Starting at 1 keeps the leading '/' from producing an empty part. For "/a/b" the loop stops
    // at 2 and 4 and makes "/a" and then "/a/b", so each parent is there before its child.
    for (size_t at = 1; at <= dir.size(); at++) {
        if (at != dir.size() && dir[at] != '/') continue;
        std::string part = dir.substr(0, at);
        if (!vemo::DirMakePath(part.c_str(), 0755, true).valid()) return false;
    }
    return true;
}

// Sets the keys of the section into the table.
bool FillTable(SzHash **ppTable, const VEMO_SERVICE_CONF_SECTION *pSection, const std::string &dst,
               const std::string &src)
{
    // Setting a value may change the table pointer, which is why the function takes its address
    // and the caller picks up the pointer afterwards, even on failure.
    auto set = [ppTable](const char *key, const std::string &value) {
        return VLIBCSzHashSetValue(ppTable, key, value.c_str()) >= 0;
    };
    if (!set("port_forward", pSection->port_forward ? "yes" : "no")) {
        VEMO_LOG("Failed ot set port_forward into Hash");
        return false;
    }
    if (!set("desc", pSection->szDesc)) {
        VEMO_LOG("Failed ot set desc into Hash");
        return false;
    }
    // Both parts are needed to form the "section:key" text that SplitTextKey takes apart on
    // reading; if either is empty the key is not set.
    if (pSection->szDescKeySec[0] && pSection->szDescKey[0] &&
        !set("desc_key", std::string(pSection->szDescKeySec) + ":" + pSection->szDescKey)) {
        VEMO_LOG("Failed ot set desc_key into Hash");
        return false;
    }
    if (!set("title", pSection->szTitle)) {
        VEMO_LOG("Failed ot set title into Hash");
        return false;
    }
    // The same rule as for desc_key: half a reference is not written.
    if (pSection->szTitleKeySec[0] && pSection->szTitleKey[0] &&
        !set("title_key", std::string(pSection->szTitleKeySec) + ":" + pSection->szTitleKey)) {
        VEMO_LOG("Failed ot set title_key into Hash");
        return false;
    }
    if (!set("dst.ports", dst)) {
        VEMO_LOG("Failed ot set dst.ports into Hash");
        return false;
    }
    // An empty text means the section has no source port list.
    if (!src.empty() && !set("src.ports", src)) {
        VEMO_LOG("Failed ot set src.ports into Hash");
        return false;
    }
    return true;
}

// op_flags 0x4: writes the section into its file. `created` tells whether the
// file was made by this call.
bool WriteSection(const VEMO_SERVICE_CONF_REQ *pReq, const VEMO_SERVICE_CONF_SECTION *pSection, const std::string &dst,
                  const std::string &src, std::string &path, bool &created)
{
    vemo::HashHolder table(VLIBCSzHashAlloc(1024));
    if (!table) {
        VEMO_LOG("Failed to alloc memory");
        return false;
    }
    // The system bit decides: when it is set the system directory is used, even if other location
    // bits are set too.
    std::string dir = (pReq->location & SERVICE_CONF_LOC_SYSTEM) ? SERVICE_CONF_DIR_SYSTEM : SERVICE_CONF_DIR_PACKAGE;
    path = dir + "/" + pReq->szFileName;
    // The path and its terminator have to fit in 4096 bytes, so 4095 characters is the longest
    // accepted.
    if (path.size() >= 4096) {
        VEMO_SET_ERR(VLIBERR_BUFFER_TOO_SMALL);
        return false;
    }
    // Only a missing file is made here. The distinction matters to the caller, which deletes the
    // file on a later failure if `created` is set and must not do so to one that was there before.
    if (!VLIBCFileExist(path.c_str())) {
        if (!MakeDirs(dir)) {
            int err = errno;
            VEMO_LOG("%s failed.(errno:%d/%m)", ("/bin/mkdir -p " + dir).c_str(), err);
            return false;
        }
        if (VLIBCFileTouch(path.c_str()) < 0) {
            VEMO_LOG("Failed to touch %s", path.c_str());
            return false;
        }
        // Set straight after the touch succeeds, so that any failure from here on lets the caller
        // remove the new file.
        created = true;
    }
    // The existing keys are loaded before the new ones are set over them, so keys that FillTable
    // does not set stay in the table. The holder lets go of the table during the call because the
    // pointer may change.
    SzHash *raw = table.release();
    int found = VLIBCFileGetSection(path.c_str(), pSection->szName, &raw);
    table.reset(raw);
    if (found < 0) {
        VEMO_LOG("failed to get section(%s) from %s", pSection->szName, path.c_str());
        return false;
    }
    // The pointer goes back to the holder before the result is tested, so the table is released on
    // the failure path as well.
    raw = table.release();
    bool filled = FillTable(&raw, pSection, dst, src);
    table.reset(raw);
    if (!filled) return false;
    // Only mode 1 goes on to write the section; the other modes end here once the table has been
    // filled.
    if (pReq->mode != 1) return true;
    // Values are stored in double quotes; the readers take them off again.
    if (found == 0) {
        // A negative result is an error and 1 means the section was added. Any other result falls
        // through to the replacement below.
        int added = VLIBCFileAddSection(path.c_str(), pSection->szName, table.get(), VLIBC_INFO_PAIR_FORMAT);
        if (added < 0) return false;
        if (added == 1) return true;
        // The header is there without keys: give it the new body.
    }
    // Reached for a section that already has keys and for one whose header stands alone; anything
    // but 1 counts as failure.
    return VLIBCFileSetSection(path.c_str(), pSection->szName, nullptr, table.get(), VLIBC_INFO_PAIR_FORMAT) == 1;
}

// op_flags 0x2: the router (port-forward) rule.
bool SetRouterRule(const VEMO_SERVICE_CONF_REQ *pReq, const std::string &ports, const std::string &protocols)
{
    // The section file writes ranges with ':' while the tool is given '-': "80,85:90" is passed as
    // "80,85-90".
    std::string dashed = ports;
    for (char &c : dashed)
        if (c == ':') c = '-';
    std::string output;
    vemo::RunOptions opt;
    // The tool's output is captured because the outcome is judged by its first line rather than by
    // the exit status alone.
    opt.output = &output;
    int ret = vemo::RunCommand(
        {kRouterTool, "--set", pReq->szServiceName, dashed, protocols, (pReq->restart_flags & 0x2) ? "yes" : "no"},
        opt);
    if (ret < 0 && output.empty()) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        VEMO_LOG_ERRSTATE("popen failed (%s)", kRouterTool);
        return false;
    }
    // A run that printed nothing is a failure whatever its status was.
    if (output.empty()) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        VEMO_LOG_ERRSTATE("get line failed: %m");
        return false;
    }
    // With output at hand a negative status is only logged, and the first line still decides.
    if (ret < 0) VEMO_LOG_ERRSTATE("pclose fail (%s)", kRouterTool);
    // Without a newline, find gives npos and the whole output is taken, cut to 1023 characters. A
    // trailing '\r' is dropped so that "Exceed max router rule\r\n" still matches; any other first
    // line counts as success.
    std::string first = output.substr(0, output.find('\n')).substr(0, 1023);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first == kExceedMax) {
        VEMO_SET_ERR(VLIBERR_STEP_FAILED);
        VEMO_LOG_ERRSTATE("Exceed max router rules!");
        return false;
    }
    return true;
}

}  // namespace

// The steps run in a fixed order: checks, port texts, conflict test, section file, firewall check,
// router rule, restart. The first failure before the restart ends the call with -1, and a file
// made by this call is then removed.
extern "C" int service_conf_section_set(const VEMO_SERVICE_CONF_REQ *pReq, const VEMO_SERVICE_CONF_SECTION *pSection)
{
    if (!Valid(pReq, pSection)) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // These live outside the guarded block because the cleanup after it needs them, however that
    // block came to fail.
    std::string path;
    bool created = false;
    int result = vemo::Guarded(-1, VEMO_HERE, [&]() -> int {
        char dstPorts[1024], dstProtocols[1024];
        if (service_conf_ports_to_str(pSection->pDstPorts, dstPorts, sizeof dstPorts, dstProtocols,
                                      sizeof dstProtocols) < 0) {
            VEMO_LOG_ERRSTATE("Port to Str fail!");
            return -1;
        }
        std::string dst = std::string(dstPorts) + "/" + dstProtocols;
        // Ports and protocols may each fill their own buffer, so the joined text needs its own
        // limit of 1023 characters. Ports "80,85:90" with both protocols give "80,85:90/tcp,udp".
        if (dst.size() >= 1024) {
            VEMO_SET_ERR(VLIBERR_VALUE_TOO_LONG);
            return -1;
        }
        std::string src;
        // Source ports are optional; without them src stays empty and FillTable sets no src.ports
        // key.
        if (pSection->pSrcPorts) {
            char srcPorts[1024], srcProtocols[1024];
            if (service_conf_ports_to_str(pSection->pSrcPorts, srcPorts, sizeof srcPorts, srcProtocols,
                                          sizeof srcProtocols) < 0)
                return -1;
            src = std::string(srcPorts) + "/" + srcProtocols;
            if (src.size() >= 1024) {
                VEMO_SET_ERR(VLIBERR_VALUE_TOO_LONG);
                return -1;
            }
        }
        // Only destination ports are tested. The returned list is freed at once because the
        // result's sign is all that is used: negative is an error, positive a conflict. Testing
        // before any write means a conflict leaves the file and the router untouched.
        VEMO_SERVICE_CONF_PORT *conflicts = nullptr;
        int conflict =
            service_is_port_conflict(pReq->szServiceName, dstPorts, dstProtocols, pReq->op_flags, &conflicts);
        service_conf_port_list_free(conflicts);
        if (conflict < 0) return -1;
        if (conflict > 0) {
            VEMO_LOG_ERRSTATE("Port conflict with existing ports! (port: %s)", dst.c_str());
            return -1;
        }
        // The op_flags bits choose the steps, not their order: 7 writes the file, then checks the
        // firewall service, then sets the router rule.
        if ((pReq->op_flags & 0x4) && !WriteSection(pReq, pSection, dst, src, path, created)) return -1;
        if ((pReq->op_flags & 0x1) && firewall_serv_check_exist(pReq->szServiceName) < 0) return -1;
        if ((pReq->op_flags & 0x2) && !SetRouterRule(pReq, dstPorts, dstProtocols)) return -1;
        // A failed restart is logged but does not change the result, so the written section is
        // kept.
        if (pReq->restart == 2 && service_conf_serv_restart(pReq->restart_flags) < 0)
            VEMO_LOG_ERRSTATE("Restart service fail");
        return 0;
    });
    // Takes back only a file this call made; a file that was already there is never deleted.
    if (result < 0 && created) VLIBCFileUnlink(path.c_str());
    return result;
}
