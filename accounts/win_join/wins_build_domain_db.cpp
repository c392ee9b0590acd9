// wins_build_domain_db: the SQLite database of one list kind, one table per
// domain, built under a private name and renamed over the live one.
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "private/vemo_guarded.h"
#include "private/vemo_log.h"
#include "private/vemo_rewrite.h"
#include "vemo_domain.h"

namespace {

namespace d = vemo::domain;

// Takes over sql, which must come from sqlite3_mprintf, and frees it whether or not the statement
// works. A null sql means that sqlite3_mprintf ran out of memory and becomes an exception.
bool Exec(sqlite3 *db, char *sql)
{
    if (!sql) throw std::bad_alloc();
    char *err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    sqlite3_free(sql);
    if (rc != SQLITE_OK) {
        VEMO_LOG("SQL error: %s", err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        VEMO_SET_ERR(VLIBERR_WRITE);
        return false;
    }
    return true;
}

// One domain's table from its list file.
bool AddDomain(sqlite3 *db, const d::ListKind &kind, const std::string &domain)
{
    std::string upper;
    if (!d::Upper(domain, 128, upper)) return false;
    std::string path = std::string(kind.list_base) + "." + upper;
    FILE *fp = vemo::OpenTextFile(path.c_str());
    if (!fp) {
        VEMO_SET_ERR(VLIBERR_OPEN);
        return false;
    }
    // One transaction spans the table, its rows and its index, which spares a commit per row. %Q
    // adds the quotes and doubles quotes inside a name, so the name stays one literal.
    bool ok = Exec(db, sqlite3_mprintf("BEGIN TRANSACTION;")) &&
              Exec(db, sqlite3_mprintf("CREATE TABLE %Q(Id INTEGER PRIMARY KEY,Name VARCHAR(20) COLLATE NOCASE);",
                                       upper.c_str()));
    std::string line;
    while (ok && vemo::ReadLine(fp, line)) {
        // In the list of EXAMPLE, a line alice is stored as EXAMPLE\alice, while OTHER\bob keeps
        // its own prefix.
        std::string name(d::CutLineEnd(line));
        if (name.empty()) continue;
        // The lookups compare the whole DOMAIN\name.
        if (name.find('\\') == std::string::npos) name = upper + "\\" + name;
        ok = Exec(db, sqlite3_mprintf("INSERT INTO %Q ('Id', 'Name') VALUES (null, %Q);", upper.c_str(), name.c_str()));
    }
    // ReadLine also stops on a read error, so ferror tells a broken read from the end of the list.
    if (ok && ferror(fp)) {
        VEMO_SET_ERR(VLIBERR_READ);
        ok = false;
    }
    fclose(fp);
    std::string index = upper + "_Index";
    ok = ok && Exec(db, sqlite3_mprintf("CREATE INDEX %Q on %Q('Name');", index.c_str(), upper.c_str())) &&
         Exec(db, sqlite3_mprintf("COMMIT;"));
    return ok;
}

}  // namespace

// Fills a new database from the trust domain list and puts it in place of the live one only when
// each usable domain was added. After a failure the live database stays as it was.
extern "C" int wins_build_domain_db(int kind)
try {
    const d::ListKind *k = d::KindOf(kind);
    if (!k) {
        VEMO_SET_ERR(VLIBERR_BAD_PARAMETER);
        return -1;
    }
    // The process id keeps parallel builds apart, and the shared directory makes the final rename
    // a single step on one file system.
    std::string tmp = std::string(k->db_path) + "." + std::to_string(getpid());
    std::string journal = tmp + "-journal";
    // Leftovers of an earlier process with the same id would make CREATE TABLE fail.
    vemo::EntryRemove(tmp.c_str());
    vemo::EntryRemove(journal.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        VEMO_LOG("Can't open database: %s", db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite may hand out a handle even when opening fails, and it has to be closed; closing a
        // null one does nothing.
        sqlite3_close(db);
        vemo::EntryRemove(tmp.c_str());
        VEMO_SET_ERR(VLIBERR_OPEN);
        return -1;
    }
    bool ok = true;
    SzList *domains = VLIBCSzListAlloc(1024);
    if (!domains || wins_trust_domain_list_get(&domains) != 0) ok = false;
    for (int i = 0; ok && i < domains->nItem; i++) {
        const char *domain = VLIBCSzListGet(domains, i);
        if (!domain || !*domain || !d::UsableDomainName(domain)) continue;
        ok = AddDomain(db, *k, domain);
    }
    VLIBCSzListFree(domains);
    // Closing comes before the rename and rolls back a transaction that AddDomain left open on
    // failure.
    sqlite3_close(db);
    if (ok && vemo::EntryRename(tmp.c_str(), k->db_path) != 0) {
        VEMO_LOG("fail mv %s %s", tmp.c_str(), k->db_path);
        VEMO_SET_ERR(VLIBERR_RENAME);
        ok = false;
    }
    if (!ok) vemo::EntryRemove(tmp.c_str());
    vemo::EntryRemove(journal.c_str());
    return ok ? 0 : -1;
}
VEMO_GUARD_END(-1)
