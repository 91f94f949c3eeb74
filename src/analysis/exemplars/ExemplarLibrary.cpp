/*
 * Keeps exemplar signatures in an SQLite file through cExemplarLibrary. Open checks the file's
 * first bytes and opens it, read-write where it can and otherwise read-only. Prepare then checks
 * the application id, layout version and integrity, and CreateOrUpdate creates or migrates the
 * tables inside one write transaction. Add and ImportJson both write through AddInTransaction
 * inside a cWriteTransaction, so an import lands whole or not at all. Select rebuilds exemplars
 * from a join of the two tables, and ExemplarsJson and ReadExport turn them into and out of the
 * versioned JSON form. cExemplarLookup opens one library read-only on first use and caches each
 * make and model's exemplars under a mutex.
 */
#include "analysis/exemplars/ExemplarLibrary.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace pellvane {
namespace {

namespace fs = std::filesystem;

// A connection waits this long for another program's transaction before it gives up.
constexpr int kBusyMilliseconds = 20000;
// The 16 bytes an SQLite database file starts with, its closing zero included; the explicit length
// keeps that zero inside the view.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

// The layout of version 2. Version 1 had no file names and no index by camera.
constexpr std::array kCreateSchema = {
    "CREATE TABLE exemplars(id INTEGER PRIMARY KEY, sha256 TEXT NOT NULL UNIQUE, learned_at TEXT NOT NULL, "
    "make TEXT NOT NULL, model TEXT NOT NULL, file_name TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE signature_groups(exemplar_id INTEGER NOT NULL, position INTEGER NOT NULL, "
    "name TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(exemplar_id, position))",
    "CREATE INDEX exemplars_by_model ON exemplars(make, model)",
};
// Run only on a version 1 file: existing rows take the empty file name from the column default,
// and IF NOT EXISTS tolerates an index that is already there.
constexpr std::array kMigrateFrom1 = {
    "ALTER TABLE exemplars ADD COLUMN file_name TEXT NOT NULL DEFAULT ''",
    "CREATE INDEX IF NOT EXISTS exemplars_by_model ON exemplars(make, model)",
};

// Owns one prepared statement and finalizes it when destroyed; copying is deleted so that it is
// finalized once. A failed prepare leaves the handle null, and Step then answers SQLITE_ERROR, so
// callers learn of a bad query from Step.
class cStatement {
  public:
    cStatement(sqlite3* db, std::string_view sql) {
        ::sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    }
    ~cStatement() { ::sqlite3_finalize(statement_); }
    cStatement(const cStatement&) = delete;
    cStatement& operator=(const cStatement&) = delete;

    bool Prepared() const { return statement_ != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed string need only live until this
    // call returns.
    void Bind(int index, std::string_view text) {
        ::sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, int64_t number) { ::sqlite3_bind_int64(statement_, index, number); }
    int Step() { return statement_ ? ::sqlite3_step(statement_) : SQLITE_ERROR; }
    void Reset() { ::sqlite3_reset(statement_); }
    bool IsNull(int column) const { return ::sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    int64_t Number(int column) const { return ::sqlite3_column_int64(statement_, column); }
    // NULL reads as an empty string; passing the byte count keeps text with embedded zero bytes
    // whole.
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(::sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<size_t>(::sqlite3_column_bytes(statement_, column))) : "";
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

std::string ErrorOf(sqlite3* db) {
    return ::sqlite3_errmsg(db);
}

bool Execute(sqlite3* db, const char* sql) {
    return ::sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One number a query answers (a pragma, a count); nothing when the query fails.
std::optional<int64_t> NumberOf(sqlite3* db, std::string_view sql) {
    cStatement statement(db, sql);
    if (statement.Step() != SQLITE_ROW) return std::nullopt;
    return statement.Number(0);
}

// A write transaction taken at once (BEGIN IMMEDIATE), so that two writers queue for the lock
// rather than fail when a reader turns writer; rolled back unless committed.
class cWriteTransaction {
  public:
    // begun_ records whether BEGIN succeeded, so the destructor rolls back only a transaction that
    // really started.
    explicit cWriteTransaction(sqlite3* db) : db_(db), begun_(Execute(db, "BEGIN IMMEDIATE")) {}
    ~cWriteTransaction() {
        if (begun_ && !committed_) Execute(db_, "ROLLBACK");
    }
    cWriteTransaction(const cWriteTransaction&) = delete;
    cWriteTransaction& operator=(const cWriteTransaction&) = delete;

    bool Begun() const { return begun_; }
    // committed_ becomes true only when COMMIT succeeds; a failed commit leaves it false, and the
    // destructor then rolls back.
    bool Commit() { return committed_ = begun_ && Execute(db_, "COMMIT"); }

  private:
    sqlite3* db_;
    bool begun_;
    bool committed_ = false;
};

// Formats the time as year-month-dayThour:minute:secondZ in UTC: 20 characters, well inside the
// 32-byte buffer.
std::string NowUtc() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text.data();
}

// Only 64 lower-case hex digits pass and upper case is refused, which is why Remove lowers its
// argument before checking it.
bool IsSha256(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Why the file at `path` cannot be a library, judged by its first bytes; "" when it may be one.
std::string CheckFileHeader(const std::string& path, LibraryAccess access) {
    // A missing file is a problem only for reading, because writing creates it. An empty file
    // passes so that SQLite can turn it into a library. A file shorter than 16 bytes stops at end
    // of file, which is not a read error; the zeros left in head then fail the header comparison.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return access == LibraryAccess::Read ? path + ": no exemplar library there" : "";
    if (fs::is_directory(status)) return path + ": a folder, not an exemplar library";
    if (fs::file_size(path, error) == 0 && !error) return ""; // an empty file becomes a library
    std::ifstream file(path, std::ios::binary);
    std::array<char, kSqliteHeader.size()> head{};
    if (!file.read(head.data(), head.size()) && !file.eof())
        return path + ": cannot be read: " + std::strerror(errno);
    if (std::string_view(head.data(), head.size()) != kSqliteHeader)
        return path + ": not an exemplar library (not an SQLite database)";
    return "";
}

std::string Damaged(const std::string& path, const std::string& detail) {
    return path + ": the exemplar library is damaged (" + detail + "); it is left as it is";
}

// Readers keep reading while a program learns. With the write-ahead log a commit need not wait
// for the disk: a program that ends midway, however it ends, loses nothing committed, and a power
// cut can take back only the last commits, never leave the library damaged. A writer switches a
// library to it (another program's transaction may keep it from that until the next writer); a
// library still on a rollback journal keeps full syncs.
void UseWriteAheadLog(sqlite3* db, LibraryAccess access) {
    // The lambda asks for the journal mode afresh each time, so the second call sees whether the
    // switch to WAL took hold.
    const auto mode = [db] {
        cStatement journal(db, "PRAGMA journal_mode");
        return journal.Step() == SQLITE_ROW ? journal.Text(0) : std::string();
    };
    if (access == LibraryAccess::Write && mode() != "wal") Execute(db, "PRAGMA journal_mode = WAL");
    if (mode() == "wal") Execute(db, "PRAGMA synchronous = NORMAL");
}

// What the file says it is. Read in one statement, so that the three belong to one moment even
// while another program creates the library; the statement is finished on return, so that no
// read lock outlives it (a reader that turns writer while holding one cannot wait its turn).
struct LibraryIdentity {
    int64_t applicationId = 0;
    int64_t tables = 0;
    int64_t version = 0;
};
// A new, empty file answers zero for all three values, which Prepare takes to mean the file is
// empty.
std::optional<LibraryIdentity> ReadIdentity(sqlite3* db) {
    cStatement identity(
        db, "SELECT (SELECT application_id FROM pragma_application_id), "
            "(SELECT count(*) FROM sqlite_master), (SELECT user_version FROM pragma_user_version)");
    if (identity.Step() != SQLITE_ROW) return std::nullopt;
    return LibraryIdentity{identity.Number(0), identity.Number(1), identity.Number(2)};
}

// SQLite's quick check of the whole file: "ok" or its first complaint; nothing when it fails.
std::optional<std::string> QuickCheck(sqlite3* db) {
    cStatement check(db, "PRAGMA quick_check(1)");
    if (check.Step() != SQLITE_ROW) return std::nullopt;
    return check.Text(0);
}

// Why the library cannot be read: damaged, or busy, or whatever else SQLite says.
std::string Unreadable(sqlite3* db, const std::string& path) {
    // sqlite3_errcode reports the connection's most recent failure, so this must be called
    // straight after the failing step, before another call replaces the code.
    const int code = ::sqlite3_errcode(db);
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return Damaged(path, ErrorOf(db));
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return path + ": the exemplar library is busy: " + ErrorOf(db);
    return path + ": the exemplar library cannot be read: " + ErrorOf(db);
}

} // namespace

void cExemplarLibrary::Closer::operator()(sqlite3* db) const {
    ::sqlite3_close_v2(db);
}

cExemplarLibrary::cExemplarLibrary() = default;
cExemplarLibrary::~cExemplarLibrary() = default;
cExemplarLibrary::cExemplarLibrary(cExemplarLibrary&&) noexcept = default;
cExemplarLibrary& cExemplarLibrary::operator=(cExemplarLibrary&&) noexcept = default;

// Any earlier connection is closed first, and path_ is set even when opening fails so that every
// message names the file. On any failure db_ ends up null, so IsOpen answers false.
std::string cExemplarLibrary::Open(const std::string& path, LibraryAccess access) {
    db_.reset();
    path_ = path;
    if (std::string problem = CheckFileHeader(path, access); !problem.empty()) return problem;
    std::error_code error;
    if (access == LibraryAccess::Write && fs::path(path).has_parent_path())
        fs::create_directories(fs::path(path).parent_path(), error);
    // Reading opens for writing too where it may, without creating anything: a program ended
    // midway leaves a journal that the next reader rolls back.
    const int create = access == LibraryAccess::Write ? SQLITE_OPEN_CREATE : 0;
    // Tries read-write first, creating the file only for Write. A reader whose read-write open
    // fails tries again read-only. A writer, or a failed read-only attempt, returns the reason.
    for (const int flags : {SQLITE_OPEN_READWRITE | create, SQLITE_OPEN_READONLY}) {
        sqlite3* raw = nullptr;
        const int result = ::sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
        // sqlite3_open_v2 can hand back a handle even when it fails; keeping it in db_ lets the
        // next reset close it.
        db_.reset(raw);
        if (result == SQLITE_OK) break;
        const std::string reason = raw ? ErrorOf(raw) : "out of memory";
        db_.reset();
        if (access == LibraryAccess::Write || flags == SQLITE_OPEN_READONLY)
            return path + ": cannot be opened: " + reason;
    }
    ::sqlite3_busy_timeout(db_.get(), kBusyMilliseconds);
    // The connection is closed when Prepare fails, so a library that failed its checks is never
    // left open.
    if (std::string problem = Prepare(access); !problem.empty()) {
        db_.reset();
        return problem;
    }
    return "";
}

// Checks what the open file is, and creates or updates the layout in a transaction.
std::string cExemplarLibrary::Prepare(LibraryAccess access) {
    sqlite3* db = db_.get();
    const std::optional<LibraryIdentity> identity = ReadIdentity(db);
    if (!identity) return Unreadable(db, path_);
    const auto& [applicationId, tables, version] = *identity;
    // A file with neither an application id nor tables counts as new; any other file must carry
    // the library's id.
    const bool empty = applicationId == 0 && tables == 0;
    if (!empty && applicationId != kExemplarApplicationId)
        return path_ + ": not an exemplar library (an SQLite database of another program)";
    // Checked before the empty test, so any file of a newer layout is refused and left untouched.
    if (version > kExemplarSchemaVersion)
        return path_ + ": written by a newer version of this program (library version " +
               std::to_string(version) + "; this version reads up to " +
               std::to_string(kExemplarSchemaVersion) + ")";
    // A file carrying the right id but no layout version is refused rather than built over.
    if (!empty && version < 1) return path_ + ": not an exemplar library (it has no layout version)";
    if (!empty) {
        const std::optional<std::string> check = QuickCheck(db);
        if (!check) return Unreadable(db, path_);
        if (*check != "ok") return Damaged(path_, *check);
    }
    // An empty file opened for reading stays empty, so reading never creates tables; Select and
    // Remove then answer with nothing. An older layout is brought up to date even when it was
    // opened for reading.
    if (version < kExemplarSchemaVersion && !(empty && access == LibraryAccess::Read))
        if (std::string problem = CreateOrUpdate(); !problem.empty()) return problem;
    UseWriteAheadLog(db, access);
    return "";
}

// Creates the layout in an empty file or brings an older one up to date, in one transaction;
// the version is read again inside it, since another program may have done it meanwhile.
std::string cExemplarLibrary::CreateOrUpdate() {
    // Inside the transaction, a file that another program has already brought up to date reads as
    // the current version; neither branch nor the stamp then runs, and the empty commit succeeds.
    sqlite3* db = db_.get();
    cWriteTransaction transaction(db);
    if (!transaction.Begun()) return path_ + ": cannot be updated: " + ErrorOf(db);
    const int64_t current = NumberOf(db, "PRAGMA user_version").value_or(-1);
    // The && chain skips every statement after the first failure. Example: a version 0 file runs
    // the three create statements, a version 1 file the two migration statements.
    bool done = true;
    if (current == 0)
        for (const char* sql : kCreateSchema)
            done = done && Execute(db, sql);
    if (current == 1)
        for (const char* sql : kMigrateFrom1)
            done = done && Execute(db, sql);
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kExemplarApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kExemplarSchemaVersion);
    if (current < kExemplarSchemaVersion) done = done && Execute(db, stamp.c_str());
    // On any failure the transaction's destructor rolls back, so the file keeps its earlier
    // layout.
    if (!done || !transaction.Commit()) return path_ + ": cannot be updated: " + ErrorOf(db);
    return "";
}

// Only a Learned outcome is committed; AlreadyKnown and Failed let the destructor roll back, which
// for AlreadyKnown undoes nothing.
LearnResult cExemplarLibrary::Add(const Exemplar& exemplar) {
    if (!db_) return {LearnOutcome::Failed, 0, "the exemplar library is not open"};
    cWriteTransaction transaction(db_.get());
    if (!transaction.Begun()) return {LearnOutcome::Failed, 0, path_ + ": " + ErrorOf(db_.get())};
    LearnResult result = AddInTransaction(exemplar);
    if (result.outcome == LearnOutcome::Learned && !transaction.Commit())
        return {LearnOutcome::Failed, 0, path_ + ": " + ErrorOf(db_.get())};
    return result;
}

LearnResult cExemplarLibrary::AddInTransaction(const Exemplar& exemplar) {
    sqlite3* db = db_.get();
    if (!IsSha256(exemplar.sha256)) return {LearnOutcome::Failed, 0, "no SHA-256 of the file"};
    cStatement insert(db, "INSERT INTO exemplars(sha256, file_name, learned_at, make, model) "
                          "VALUES(?, ?, ?, ?, ?) ON CONFLICT(sha256) DO NOTHING");
    insert.Bind(1, exemplar.sha256);
    insert.Bind(2, exemplar.fileName);
    // An empty time becomes now; an import passes the exported time through unchanged.
    insert.Bind(3, exemplar.learnedAt.empty() ? NowUtc() : exemplar.learnedAt);
    insert.Bind(4, exemplar.signature.make);
    insert.Bind(5, exemplar.signature.model);
    if (insert.Step() != SQLITE_DONE) return {LearnOutcome::Failed, 0, path_ + ": " + ErrorOf(db)};
    // No row changed means ON CONFLICT met a stored SHA-256. The existing row's number is looked
    // up and returned, and the new signature is neither compared nor stored.
    if (::sqlite3_changes(db) == 0) {
        cStatement known(db, "SELECT id FROM exemplars WHERE sha256 = ?");
        known.Bind(1, exemplar.sha256);
        if (known.Step() != SQLITE_ROW) return {LearnOutcome::Failed, 0, path_ + ": " + ErrorOf(db)};
        return {LearnOutcome::AlreadyKnown, known.Number(0), ""};
    }
    const int64_t id = ::sqlite3_last_insert_rowid(db);
    // Runs after the exemplar row is inserted and before any group is written.
    if (insideWrite_) insideWrite_();
    // One statement serves every group: bound, stepped, then reset, and the next binds replace the
    // old values. Position is the group's index in the vector, so Select's ORDER BY g.position
    // restores the order.
    cStatement group(db,
                     "INSERT INTO signature_groups(exemplar_id, position, name, value) VALUES(?, ?, ?, ?)");
    for (size_t position = 0; position < exemplar.signature.groups.size(); ++position) {
        group.Bind(1, id);
        group.Bind(2, static_cast<int64_t>(position));
        group.Bind(3, exemplar.signature.groups[position].name);
        group.Bind(4, exemplar.signature.groups[position].value);
        if (group.Step() != SQLITE_DONE) return {LearnOutcome::Failed, 0, path_ + ": " + ErrorOf(db)};
        group.Reset();
    }
    return {LearnOutcome::Learned, id, ""};
}

// `where` is appended as raw SQL, so callers pass fixed text and put every value in `values`,
// bound as ?1, ?2 and so on in order.
LibraryResult<std::vector<Exemplar>> cExemplarLibrary::Select(std::string_view where,
                                                              const std::vector<std::string>& values) {
    LibraryResult<std::vector<Exemplar>> result;
    if (!db_) return {{}, "the exemplar library is not open"};
    // A library read while still empty has no tables yet.
    if (NumberOf(db_.get(), "PRAGMA user_version").value_or(0) == 0) return result;
    std::string sql = "SELECT e.id, e.file_name, e.sha256, e.learned_at, e.make, e.model, g.name, g.value "
                      "FROM exemplars e LEFT JOIN signature_groups g ON g.exemplar_id = e.id ";
    sql += where;
    sql += " ORDER BY e.id, g.position";
    cStatement select(db_.get(), sql);
    for (size_t i = 0; i < values.size(); ++i)
        select.Bind(static_cast<int>(i + 1), values[i]);
    int step = SQLITE_ERROR;
    // Rows arrive ordered by id and then position, so a new Exemplar starts only when the id
    // changes. Example: exemplar 3 with two groups gives rows (3, g0) and (3, g1), which make one
    // Exemplar with two groups; exemplar 4 with no groups gives one row whose group columns are
    // NULL and adds no group.
    while ((step = select.Step()) == SQLITE_ROW) {
        std::vector<Exemplar>& list = result.value;
        if (list.empty() || list.back().id != select.Number(0))
            list.push_back({select.Number(0),
                            select.Text(1),
                            select.Text(2),
                            select.Text(3),
                            {select.Text(4), select.Text(5), {}}});
        if (!select.IsNull(6)) list.back().signature.groups.push_back({select.Text(6), select.Text(7)});
    }
    // Any end other than SQLITE_DONE discards the rows read so far and reports the error.
    if (step != SQLITE_DONE) return {{}, path_ + ": cannot be read: " + ErrorOf(db_.get())};
    return result;
}

LibraryResult<std::vector<Exemplar>> cExemplarLibrary::List() {
    return Select("", {});
}

LibraryResult<std::vector<Exemplar>> cExemplarLibrary::ExemplarsOf(const std::string& make,
                                                                   const std::string& model) {
    return Select("WHERE e.make = ?1 AND e.model = ?2", {make, model});
}

LibraryResult<size_t> cExemplarLibrary::Remove(const std::string& idOrSha256) {
    if (!db_) return {0, "the exemplar library is not open"};
    // At most 18 digits count as a number, so stoll cannot overflow int64, whose largest value has
    // 19 digits. A 64-character SHA-256 made only of digits is too long to count as a number and
    // is treated as a SHA-256.
    const bool isNumber =
        !idOrSha256.empty() && idOrSha256.size() < 19 &&
        std::all_of(idOrSha256.begin(), idOrSha256.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string sha256 = idOrSha256;
    // Lowering lets an upper-case SHA-256 match the lower-case one stored.
    std::transform(sha256.begin(), sha256.end(), sha256.begin(), [](char c) { return std::tolower(c); });
    if (!isNumber && !IsSha256(sha256))
        return {0, "expects an exemplar's number or the SHA-256 of its file, got \"" + idOrSha256 + "\""};
    sqlite3* db = db_.get();
    // A library without tables has nothing to remove.
    if (NumberOf(db, "PRAGMA user_version").value_or(0) == 0) return {0, ""};
    cWriteTransaction transaction(db);
    cStatement find(db, isNumber ? "SELECT id FROM exemplars WHERE id = ?"
                                 : "SELECT id FROM exemplars WHERE sha256 = ?");
    if (isNumber)
        find.Bind(1, static_cast<int64_t>(std::stoll(idOrSha256)));
    else
        find.Bind(1, sha256);
    const int step = find.Step();
    if (step == SQLITE_DONE) return {0, ""};
    if (step != SQLITE_ROW) return {0, path_ + ": " + ErrorOf(db)};
    const int64_t id = find.Number(0);
    find.Reset();
    // The schema has no cascading delete, so the groups are deleted explicitly, in the same
    // transaction as their exemplar; the commit happens only when both deletes succeed.
    cStatement groups(db, "DELETE FROM signature_groups WHERE exemplar_id = ?");
    groups.Bind(1, id);
    cStatement exemplar(db, "DELETE FROM exemplars WHERE id = ?");
    exemplar.Bind(1, id);
    if (groups.Step() != SQLITE_DONE || exemplar.Step() != SQLITE_DONE || !transaction.Commit())
        return {0, path_ + ": " + ErrorOf(db)};
    return {1, ""};
}

namespace {

// ordered_json keeps the members in the order written here. The id is left out, since each library
// numbers its exemplars itself.
nlohmann::ordered_json ExemplarJson(const Exemplar& exemplar) {
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const SignatureGroup& group : exemplar.signature.groups)
        groups.push_back({{"name", group.name}, {"value", group.value}});
    return {{"sha256", exemplar.sha256},         {"fileName", exemplar.fileName},
            {"learnedAt", exemplar.learnedAt},   {"make", exemplar.signature.make},
            {"model", exemplar.signature.model}, {"groups", std::move(groups)}};
}

// The text member `name` of `object`; throws (caught by the caller) when it is missing or no text.
std::string TextMember(const nlohmann::json& object, const char* name) {
    // at throws out_of_range for a missing member and get throws type_error for one that is not
    // text; both derive from json::exception.
    return object.at(name).get<std::string>();
}

// The exemplars of an export; a problem when it is none or of a newer version.
LibraryResult<std::vector<Exemplar>> ReadExport(std::string_view text) {
    // With exceptions turned off, a syntax error gives a discarded value instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {{}, "not an exemplar export (no JSON object)"};
    const auto format = json.find("format");
    const auto version = json.find("version");
    if (format == json.end() || *format != "pellvane-exemplars" || version == json.end() ||
        !version->is_number_integer() || *version < 1)
        return {{}, "not an exemplar export (no format and version members)"};
    if (*version > kExemplarJsonVersion)
        return {{}, "an exemplar export of a newer version (" + version->dump() + ")"};
    LibraryResult<std::vector<Exemplar>> result;
    try {
        // A missing "exemplars" member throws too, and the error is reported as exemplar 1 being
        // incomplete.
        for (const nlohmann::json& item : json.at("exemplars")) {
            Exemplar exemplar{0,
                              TextMember(item, "fileName"),
                              TextMember(item, "sha256"),
                              TextMember(item, "learnedAt"),
                              {TextMember(item, "make"), TextMember(item, "model"), {}}};
            for (const nlohmann::json& group : item.at("groups"))
                exemplar.signature.groups.push_back({TextMember(group, "name"), TextMember(group, "value")});
            // Any bad item refuses the whole export. The count is 1-based: a fault in the third
            // item reports "exemplar 3".
            if (!IsSha256(exemplar.sha256))
                return {{}, "exemplar " + std::to_string(result.value.size() + 1) + " has no valid SHA-256"};
            result.value.push_back(std::move(exemplar));
        }
    } catch (const nlohmann::json::exception& error) {
        return {{},
                "exemplar " + std::to_string(result.value.size() + 1) + " is incomplete: " + error.what()};
    }
    return result;
}

} // namespace

// Writes the format and version members that ReadExport requires before it reads any exemplars.
std::string ExemplarsJson(const std::vector<Exemplar>& exemplars) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Exemplar& exemplar : exemplars)
        list.push_back(ExemplarJson(exemplar));
    const nlohmann::ordered_json json{
        {"format", "pellvane-exemplars"}, {"version", kExemplarJsonVersion}, {"exemplars", std::move(list)}};
    // Names and values come from files: bytes that are no UTF-8 are replaced rather than refused.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Goes through List, so the export holds every exemplar without the library's own numbers.
LibraryResult<std::string> cExemplarLibrary::ExportJson() {
    const LibraryResult<std::vector<Exemplar>> all = List();
    if (!all.Ok()) return {"", all.problem};
    return {ExemplarsJson(all.value), ""};
}

// The whole export is parsed and checked before the transaction begins. Any failing exemplar
// returns early, and the destructor rolls back every one added before it.
LibraryResult<ImportCounts> cExemplarLibrary::ImportJson(std::string_view json) {
    if (!db_) return {{}, "the exemplar library is not open"};
    const LibraryResult<std::vector<Exemplar>> exemplars = ReadExport(json);
    if (!exemplars.Ok()) return {{}, exemplars.problem};
    cWriteTransaction transaction(db_.get());
    if (!transaction.Begun()) return {{}, path_ + ": " + ErrorOf(db_.get())};
    ImportCounts counts;
    for (const Exemplar& exemplar : exemplars.value) {
        const LearnResult added = AddInTransaction(exemplar);
        if (added.outcome == LearnOutcome::Failed) return {{}, added.reason};
        // Example: an export of three exemplars, one already stored, counts added 2 and known 1. A
        // SHA-256 repeated within the same export counts as known the second time.
        ++(added.outcome == LearnOutcome::Learned ? counts.added : counts.known);
    }
    if (!transaction.Commit()) return {{}, path_ + ": " + ErrorOf(db_.get())};
    return {counts, ""};
}

// Answers an empty string when XDG_DATA_HOME is not absolute and HOME is unset or empty.
std::string DefaultLibraryPath() {
    // The XDG rule: a relative XDG_DATA_HOME is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    fs::path folder;
    if (dataHome != nullptr && fs::path(dataHome).is_absolute()) {
        folder = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') return "";
        folder = fs::path(home) / ".local" / "share";
    }
    return (folder / "pellvane" / "exemplars.sqlite").string();
}

LearnResult LearnExaminedFile(cExemplarLibrary& library, const std::string& path,
                              const AnalysisReport& report, bool force) {
    // Refusals are tested in this order; only the class refusal is marked overridable, so `force`
    // bypasses that test alone.
    if (report.refused)
        return {LearnOutcome::Refused, 0,
                "not analysed: " + (report.refusalReason.empty() ? report.refusal : report.refusalReason)};
    if (report.evidence.sha256.empty()) return {LearnOutcome::Refused, 0, "the file could not be read"};
    if (report.evidence.ChangedDuringAnalysis())
        return {LearnOutcome::Refused, 0, "the file changed while it was examined"};
    if (report.ratingClass <= 2 && !force)
        return {LearnOutcome::Refused, 0,
                "rated class " + std::to_string(report.ratingClass) +
                    ": an exemplar must be a camera original",
                true};
    // The learned time is left empty, so Add stamps the moment of learning.
    const Exemplar exemplar{0, fs::path(path).filename().string(), report.evidence.sha256, "",
                            report.headerSignature};
    return library.Add(exemplar);
}

// The lock covers opening, the cache and the query, so the threads share one connection one at a
// time. A failed open is kept in problem_ and returned on every later call without retrying. A
// missing file is not kept, so a library created later is opened on a later call.
ExemplarSet cExemplarLookup::Of(const std::string& make, const std::string& model) {
    const std::lock_guard lock(mutex_);
    ExemplarSet set{path_, "", {}};
    if (!library_.IsOpen() && problem_.empty()) {
        std::error_code error;
        // Analysing never creates the library: until it exists it has no exemplars.
        if (!fs::exists(path_, error)) return set;
        problem_ = library_.Open(path_, LibraryAccess::Read);
    }
    if (!problem_.empty()) {
        set.problem = problem_;
        return set;
    }
    const auto key = std::make_pair(make, model);
    // Each make and model pair is queried once, empty answers included; later calls for the pair
    // see the cached list, not later changes to the library.
    if (const auto known = cache_.find(key); known != cache_.end()) {
        set.ofModel = known->second;
        return set;
    }
    LibraryResult<std::vector<Exemplar>> found = library_.ExemplarsOf(make, model);
    if (!found.Ok()) {
        set.problem = found.problem;
        return set;
    }
    // Only a successful query is cached, so a failed one is tried again on the next call.
    set.ofModel = cache_[key] = std::move(found.value);
    return set;
}

} // namespace pellvane
