// service_vhost_info_file_get: the virtual hosts of one web-server file.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "private/vemo_fd.h"
#include "private/vemo_guarded.h"
#include "private/vemo_keyfile.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_vhost.h"
#include "vemo_vhostline.h"

namespace {

// A record owned until it is handed to the list.
struct Host {
    // Null while nothing is held: before the first section, after a wildcard name and after the
    // hand-over to the list. The list function can free a single record because its next is still
    // null.
    VEMO_VHOST_INFO *rec = nullptr;
    ~Host() { service_vhost_info_list_free(rec); }
    void Drop()
    {
        service_vhost_info_list_free(rec);
        rec = nullptr;
    }
};

// Replaces a heap text of the record; false when out of memory.
bool SetText(char *&field, const std::string &text)
{
    // Copied before the old text is freed, so a failed strdup leaves the field valid.
    char *copy = strdup(text.c_str());
    if (!copy) return false;
    free(field);
    field = copy;
    return true;
}

}  // namespace

// Walks the file as a small state machine. An opening tag allocates a record, ServerName and
// DocumentRoot fill it, and the closing tag either links it into the list or frees it. Returns the
// number of linked records; the caller then owns *ppList and releases it with
// service_vhost_info_list_free. On -1, *ppList is not written.
extern "C" int service_vhost_info_file_get(const char *szPath, int kind, VEMO_VHOST_INFO **ppList)
try {
    if (kind < 0 || kind > 1 || !szPath || !ppList) {
        VEMO_LOG("Bad parameters!!");
        return -1;
    }
    vemo::UniqueFile fp(vemo::OpenTextFile(szPath));
    if (!fp) {
        int err = errno;
        VEMO_LOG("Fail to open [%s] file. errno=%d/%m", szPath, err);
        return -1;
    }
    VEMO_VHOST_INFO *list = nullptr;
    // Points at the pointer to fill next, so appending keeps the file's order and needs no special
    // case for an empty list.
    VEMO_VHOST_INFO **tail = &list;
    int count = 0;
    Host current;
    // inside: a section is open. closed: a closing tag was seen since the last opening one.
    // wildcard: the section's names and roots are to be ignored.
    bool inside = false, closed = false, wildcard = false;
    // Frees just the linked records; the one under construction is freed by current's destructor.
    auto fail = [&list]() {
        service_vhost_info_list_free(list);
        return -1;
    };
    std::string raw;
    while (vemo::ReadLine(fp.get(), raw)) {
        std::string line = vemo::TrimmedText(raw);
        if (line.empty() || line[0] == '#' || vemo::VHostDirective(line, "Listen") ||
            vemo::VHostDirective(line, "NameVirtualHost"))
            continue;
        if (vemo::VHostDirective(line, "<VirtualHost")) {
            // Sections cannot nest; an opening tag before the previous section was closed rejects
            // the whole file.
            if (inside) {
                VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
                VEMO_LOG_ERRSTATE("VHost wrong format!");
                return fail();
            }
            current.Drop();
            current.rec = static_cast<VEMO_VHOST_INFO *>(calloc(1, sizeof(VEMO_VHOST_INFO)));
            // Both texts start as empty heap strings, so the closing tag can test their first
            // character without a null check.
            if (!current.rec || !SetText(current.rec->szServerName, "") || !SetText(current.rec->szDocumentRoot, "")) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                VEMO_LOG("Failed to malloc.");
                return fail();
            }
            current.rec->kind = kind;
            // "<VirtualHost *:8443>": the port before the closing '>'.
            size_t colon = line.find(':');
            // Without the last character the text ends in ":8443", which gives 8443. With no colon
            // the port stays 0 from calloc.
            if (colon != std::string::npos) current.rec->port = vemo::VHostPort(line.substr(0, line.size() - 1));
            wildcard = closed = false;
            inside = true;
            continue;
        }
        if (!wildcard && vemo::VHostDirective(line, "ServerName")) {
            if (!current.rec) {
                VEMO_LOG("VHost wrong format: section not start with \"<VirtualHost\"");
                return fail();
            }
            std::string name;
            // A ServerName without a value is skipped, not fatal; if no other one follows, the
            // section is dropped at its closing tag.
            if (!vemo::VHostValue(line, name)) {
                VEMO_LOG("Failed to parse value in the virtual host file [%s], szBuf=[%s]", szPath, line.c_str());
                continue;
            }
            name = vemo::TrimmedText(name);
            // The record goes away at once. The flag then keeps later directives of this section
            // from reaching the null-record checks, which would fail the whole file.
            if (!name.empty() && name[0] == '*') {
                current.Drop();
                wildcard = true;
                continue;
            }
            // "example.com:8443" is stored as "example.com"; without a colon, find returns npos
            // and the whole name is kept.
            if (!SetText(current.rec->szServerName, name.substr(0, name.find(':')))) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                VEMO_LOG("Failed to malloc.");
                return fail();
            }
            continue;
        }
        if (!wildcard && vemo::VHostDirective(line, "DocumentRoot")) {
            if (!current.rec) {
                VEMO_LOG("VHost wrong format: section not start with \"<VirtualHost\"");
                return fail();
            }
            std::string root = vemo::TrimmedText(line.substr(strlen("DocumentRoot")));
            size_t slash = root.find('/');
            if (slash == std::string::npos) {
                VEMO_LOG("The format of virtual host configure file[%s] is wrong!! szBuf=%s", szPath, line.c_str());
                return fail();
            }
            // Stored without the leading slash: "/volume1/web" becomes "volume1/web". A root of
            // just "/" becomes empty, and the section is not listed.
            if (!SetText(current.rec->szDocumentRoot, root.substr(slash + 1))) {
                VEMO_SET_ERR(VLIBERR_OUT_OF_MEMORY);
                VEMO_LOG("Failed to malloc.");
                return fail();
            }
            continue;
        }
        if (line == "</VirtualHost>") {
            // Two closing tags without an opening one between them are a format error.
            if (closed) {
                VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
                VEMO_LOG_ERRSTATE("VHost wrong format!");
                return fail();
            }
            // Only a section with both a name and a root is listed; the Drop below frees the
            // others.
            if (current.rec && !wildcard && current.rec->szDocumentRoot[0] && current.rec->szServerName[0]) {
                *tail = current.rec;
                // Must be taken before current.rec is cleared; clearing it then keeps Drop from
                // freeing a record the list owns.
                tail = &current.rec->next;
                current.rec = nullptr;
                count++;
            }
            current.Drop();
            closed = true;
            inside = false;
        }
    }
    // A section still open at the end is dropped (current frees it).
    *ppList = list;
    return count;
}
VEMO_GUARD_END(-1)
