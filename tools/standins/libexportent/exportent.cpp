// Stand-in of the exports parser library /lib/libexportent.so: reads an
// exports file in the exports(5) forms (comments, backslash continuations,
// quoted paths, octal escapes, default options after '-', several clients
// per entry) and returns one record per (path, client) pair. A client
// without options, or an entry without clients ('*'), gets the server's
// defaults: ro, root_squash, wdelay, no_subtree_check, anonymous uid and gid
// 65534 and the flavour sys. Options it does not know are not kept.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "vemo_exportent.h"

namespace {

// Reads an exports file into a flat list and hands the records out one at a time through a C
// iterator interface. setexportent fills g_items through Load, each getexportent call turns the
// next item into g_entry with ParseOptions, and endexportent empties the list. Syntax is handled
// while loading, but option words stay plain text until their record is asked for. The state is
// global: a returned record and the strings and ranges it points to last only until the next
// getexportent call, and two readers cannot run at once.
struct Item {
    std::string path, host, options;
};

std::vector<Item> g_items;
size_t g_next = 0;

// One record, reused for each call. Its char pointers lead into the strings below and its range
// pointers into the vectors, so those have to outlive the call and are global too.
EXPORTENT g_entry;
std::string g_host, g_mountpoint, g_fsloc, g_uuid;
std::vector<EXPORTENT_ID_RANGE> g_uids, g_gids;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Octal escapes ("\040") become their byte.
std::string Unescape(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // The bound asks for three characters after the backslash. A text of just "\040" still
        // fits: i is 0, the size is 4 and 0 + 3 < 4. A backslash without three octal digits stays
        // as it is.
        if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
            IsOctal(text[i + 3])) {
            out += static_cast<char>(strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits one logical line into words: blanks separate, double quotes group,
// '#' at the start of a word starts a comment.
std::vector<std::string> Words(const std::string &line)
{
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        if (quoted) {
            if (c == '"') quoted = false;
            else cur += c;
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(cur);
            cur.clear();
            inWord = false;
            continue;
        }
        if (c == '#' && !inWord) break;
        if (c == '"') quoted = true;
        else cur += c;
        // Set for an opening quote as well, so "" yields an empty word instead of vanishing.
        inWord = true;
    }
    if (inWord) words.push_back(cur);
    return words;
}

void Load(const char *szFile)
{
    g_items.clear();
    g_next = 0;
    FILE *fp = fopen(szFile, "re");
    if (!fp) return;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
    fclose(fp);

    std::string logical;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // Without a final newline pos moves past the size, which ends the loop. An empty text
        // still makes one pass and gives no words.
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        if (!line.empty() && line.back() == '\\') {
            line.pop_back();
            // The space stands for the line break, so a word does not run on into the next line.
            // The joined text is split once a line without a trailing backslash ends it.
            logical += line + " ";
            continue;
        }
        logical += line;
        std::vector<std::string> words = Words(logical);
        logical.clear();
        if (words.empty()) continue;
        std::string path = Unescape(words[0]);
        std::string defaults;
        bool anyClient = false;
        for (size_t i = 1; i < words.size(); i++) {
            const std::string &w = words[i];
            if (w[0] == '-') {
                // Default options count for the clients that follow them on the line, and a second
                // '-' word replaces the first instead of adding to it.
                defaults = w.substr(1);
                continue;
            }
            size_t open = w.find('(');
            Item item{path, w, defaults};
            if (open != std::string::npos) {
                item.host = w.substr(0, open);
                std::string opts = w.substr(open + 1);
                if (!opts.empty() && opts.back() == ')') opts.pop_back();
                // The client's own options come after the defaults, and ParseOptions lets later
                // words override earlier ones. "/srv -ro,sync a b(rw)" gives a "ro,sync" and b
                // "ro,sync,rw", so b ends up writable.
                item.options = defaults.empty() ? opts : defaults + "," + opts;
            }
            // A bare "(rw)" has nothing before the bracket and counts as '*'.
            if (item.host.empty()) item.host = "*";
            g_items.push_back(item);
            anyClient = true;
        }
        if (!anyClient) g_items.push_back(Item{path, "*", defaults});
    }
}

// Turns "0-15,20" into {0, 15} and {20, 20}: atoi stops at the dash for the first number, and a
// part without a dash is a range of one. Ranges are appended, so several options add up.
void ParseRanges(const std::string &value, std::vector<EXPORTENT_ID_RANGE> &out)
{
    size_t pos = 0;
    while (pos < value.size()) {
        size_t comma = value.find(',', pos);
        std::string part = value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? value.size() : comma + 1;
        if (part.empty()) continue;
        EXPORTENT_ID_RANGE r;
        size_t dash = part.find('-');
        r.first = atoi(part.c_str());
        r.last = dash == std::string::npos ? r.first : atoi(part.c_str() + dash + 1);
        out.push_back(r);
    }
}

// 0 means an unknown name, which ParseOptions leaves out.
int FlavourNumber(const std::string &name)
{
    if (name == "sys") return EXPORTENT_SEC_SYS;
    if (name == "krb5") return EXPORTENT_SEC_KRB5;
    if (name == "krb5i") return EXPORTENT_SEC_KRB5I;
    if (name == "krb5p") return EXPORTENT_SEC_KRB5P;
    return 0;
}

// Options are separated by commas; squash_uids= and squash_gids= take
// the following number items as well.
void ParseOptions(const std::string &options)
{
    std::vector<std::string> opts;
    size_t pos = 0;
    while (pos <= options.size()) {
        size_t comma = options.find(',', pos);
        opts.push_back(options.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    // Starts from the defaults that getexportent put into the flags and goes left to right, so of
    // two opposite words the last one wins.
    int &f = g_entry.flags;
    for (size_t i = 0; i < opts.size(); i++) {
        const std::string &o = opts[i];
        std::string key = o.substr(0, o.find('='));
        std::string value = o.find('=') == std::string::npos ? std::string() : o.substr(o.find('=') + 1);
        if (o == "ro") f |= EXPORTENT_READONLY;
        else if (o == "rw") f &= ~EXPORTENT_READONLY;
        else if (o == "secure") f &= ~EXPORTENT_INSECURE_PORT;
        else if (o == "insecure") f |= EXPORTENT_INSECURE_PORT;
        else if (o == "root_squash") f |= EXPORTENT_ROOTSQUASH;
        else if (o == "no_root_squash") f &= ~EXPORTENT_ROOTSQUASH;
        else if (o == "all_squash") f |= EXPORTENT_ALLSQUASH;
        else if (o == "no_all_squash") f &= ~EXPORTENT_ALLSQUASH;
        else if (o == "sync") f &= ~EXPORTENT_ASYNC;
        else if (o == "async") f |= EXPORTENT_ASYNC;
        else if (o == "wdelay") f |= EXPORTENT_GATHERED_WRITES;
        else if (o == "no_wdelay") f &= ~EXPORTENT_GATHERED_WRITES;
        else if (o == "hide") f &= ~EXPORTENT_NOHIDE;
        else if (o == "nohide") f |= EXPORTENT_NOHIDE;
        else if (o == "crossmnt") f |= EXPORTENT_CROSSMOUNT;
        else if (o == "subtree_check") f &= ~EXPORTENT_NOSUBTREECHECK;
        else if (o == "no_subtree_check") f |= EXPORTENT_NOSUBTREECHECK;
        else if (o == "secure_locks" || o == "auth_nlm") f &= ~EXPORTENT_NOAUTHNLM;
        else if (o == "insecure_locks" || o == "no_auth_nlm") f |= EXPORTENT_NOAUTHNLM;
        else if (o == "acl") f &= ~EXPORTENT_NOACL;
        else if (o == "no_acl" || o == "noacl") f |= EXPORTENT_NOACL;
        else if (key == "fsid") {
            char *end = nullptr;
            unsigned long n = strtoul(value.c_str(), &end, 10);
            // A null end marks "root" as accepted and equal to 0. A value that is not wholly a
            // decimal number, such as "12ab", is taken as a UUID.
            if (value == "root") n = 0, end = nullptr;
            if (!end || (*end == '\0' && !value.empty())) {
                g_entry.fsid = static_cast<unsigned int>(n);
                f |= EXPORTENT_FSID;
            } else {
                g_uuid = value;
                g_entry.szUuid = const_cast<char *>(g_uuid.c_str());
            }
        } else if (key == "mountpoint" || key == "mp") {
            g_mountpoint = value;
            g_entry.szMountpoint = const_cast<char *>(g_mountpoint.c_str());
        } else if (key == "refer" || key == "replicas") {
            g_fsloc = value;
            g_entry.fslocMethod = key == "refer" ? EXPORTENT_FSLOC_REFER : EXPORTENT_FSLOC_REPLICAS;
            g_entry.szFslocData = const_cast<char *>(g_fsloc.c_str());
        } else if (key == "sec") {
            // A later sec= replaces an earlier one. If no known name is left, the count stays 0
            // and getexportent falls back to sys.
            g_entry.nSecFlavours = 0;
            size_t p = 0;
            while (p <= value.size()) {
                size_t colon = value.find(':', p);
                int n = FlavourNumber(value.substr(p, colon == std::string::npos ? std::string::npos : colon - p));
                if (n && g_entry.nSecFlavours < EXPORTENT_SEC_MAX) g_entry.secFlavours[g_entry.nSecFlavours++] = n;
                if (colon == std::string::npos) break;
                p = colon + 1;
            }
        } else if (key == "anonuid") {
            g_entry.anonuid = atoi(value.c_str());
        } else if (key == "anongid") {
            g_entry.anongid = atoi(value.c_str());
        } else if (key == "squash_uids" || key == "squash_gids") {
            std::string ranges = value;
            // The split at commas has also cut the range list apart. "squash_uids=0-15,20,rw"
            // arrives as three items: "20" begins with a digit and is joined on again, "rw" ends
            // the list. Moving i skips the items taken.
            while (i + 1 < opts.size() && !opts[i + 1].empty() && isdigit((unsigned char)opts[i + 1][0]))
                ranges += "," + opts[++i];
            ParseRanges(ranges, key == "squash_uids" ? g_uids : g_gids);
        }
        // Other options are not kept.
    }
}

}  // namespace

extern "C" {

void setexportent(const char *szFile, const char *szType)
{
    (void)szType;
    Load(szFile);
}

EXPORTENT *getexportent(int fromKernel, int fromExports)
{
    (void)fromKernel;
    (void)fromExports;
    // Also the result when the file could not be opened, as Load then leaves the list empty.
    if (g_next >= g_items.size()) return nullptr;
    const Item &item = g_items[g_next++];
    memset(&g_entry, 0, sizeof g_entry);
    // Without this the squash ranges of one client would carry over to the next, since ParseRanges
    // appends.
    g_uids.clear();
    g_gids.clear();
    g_host = item.host;
    g_entry.szHost = const_cast<char *>(g_host.c_str());
    snprintf(g_entry.szPath, sizeof g_entry.szPath, "%s", item.path.c_str());
    // The defaults of the NFS server.
    g_entry.flags = EXPORTENT_READONLY | EXPORTENT_ROOTSQUASH | EXPORTENT_GATHERED_WRITES | EXPORTENT_NOSUBTREECHECK;
    g_entry.anonuid = 65534;
    g_entry.anongid = 65534;
    ParseOptions(item.options);
    if (g_entry.nSecFlavours == 0) g_entry.secFlavours[g_entry.nSecFlavours++] = EXPORTENT_SEC_SYS;
    // The pointers are taken after parsing has ended, since appending can move the vector's
    // storage.
    if (!g_uids.empty()) {
        g_entry.pSquashUids = g_uids.data();
        g_entry.nSquashUids = static_cast<int>(g_uids.size());
    }
    if (!g_gids.empty()) {
        g_entry.pSquashGids = g_gids.data();
        g_entry.nSquashGids = static_cast<int>(g_gids.size());
    }
    return &g_entry;
}

void endexportent(void)
{
    g_items.clear();
    g_next = 0;
}
}
