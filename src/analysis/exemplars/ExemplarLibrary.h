#pragma once
// The analyst's library of exemplars: the header signatures of camera originals, kept in an
// SQLite file (signatures only, never pictures). Every change is one transaction, so two
// programs learning at once both land and a program ended midway leaves the last committed state.
// A file that is no library, a damaged one or one of a newer version is refused, never changed.

#include "analysis/AnalysisReport.h"
#include "analysis/exemplars/HeaderSignature.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace pellvane {

// The schema this version writes; older ones are brought up to it when opened.
inline constexpr int kExemplarSchemaVersion = 2;
// PRAGMA application_id of an exemplar library ("PVLX").
inline constexpr int32_t kExemplarApplicationId = 0x50564C58;
// The version of the JSON form a library is shared in.
inline constexpr int kExemplarJsonVersion = 1;

enum class LibraryAccess {
    Read, // never creates the file
    Write // creates it, and its folder, when missing
};

// A value or why there is none.
template <typename T> struct LibraryResult {
    T value{};
    std::string problem; // "" when the value holds

    bool Ok() const { return problem.empty(); }
};

enum class LearnOutcome { Learned, AlreadyKnown, Refused, Failed };

struct LearnResult {
    LearnOutcome outcome = LearnOutcome::Failed;
    int64_t id = 0;           // the exemplar's number when learned or already known
    std::string reason;       // why it was refused or failed
    bool overridable = false; // refused for its class only: learning by force takes it
};

struct ImportCounts {
    size_t added = 0;
    size_t known = 0; // already in the library (the same SHA-256)
};

class cExemplarLibrary {
  public:
    cExemplarLibrary();
    ~cExemplarLibrary();
    cExemplarLibrary(cExemplarLibrary&&) noexcept;
    cExemplarLibrary& operator=(cExemplarLibrary&&) noexcept;

    // "" when the library at `path` is open; otherwise why not, naming the path.
    std::string Open(const std::string& path, LibraryAccess access);
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Adds the exemplar (its id is ignored; an empty learnedAt is now). The same SHA-256 twice
    // is one exemplar: the second answers AlreadyKnown with the first one's number.
    LearnResult Add(const Exemplar& exemplar);
    LibraryResult<std::vector<Exemplar>> List();
    LibraryResult<std::vector<Exemplar>> ExemplarsOf(const std::string& make, const std::string& model);
    // Removes the exemplar with this number or SHA-256; how many were removed (0 or 1).
    LibraryResult<size_t> Remove(const std::string& idOrSha256);

    // Every exemplar in the versioned JSON form that ImportJson reads.
    LibraryResult<std::string> ExportJson();
    // Adds the exemplars of a JSON export in one transaction: all of them or, on any fault, none.
    LibraryResult<ImportCounts> ImportJson(std::string_view json);

    // A test's seam: called inside each write transaction, after its first change and before
    // its commit, so that a test can end the process there.
    void SetInsideWrite(std::function<void()> hook) { insideWrite_ = std::move(hook); }

  private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::string Prepare(LibraryAccess access);
    std::string CreateOrUpdate();
    LearnResult AddInTransaction(const Exemplar& exemplar);
    LibraryResult<std::vector<Exemplar>> Select(std::string_view where,
                                                const std::vector<std::string>& values);

    std::unique_ptr<sqlite3, Closer> db_;
    std::string path_;
    std::function<void()> insideWrite_;
};

// Exemplars in the versioned JSON form of an export.
std::string ExemplarsJson(const std::vector<Exemplar>& exemplars);

// The library a front end uses when none is named: $XDG_DATA_HOME/pellvane/exemplars.sqlite,
// else ~/.local/share/pellvane/exemplars.sqlite.
std::string DefaultLibraryPath();

// Learns the examined file as an exemplar: a file the run refused, or rated class 2 or below
// unless `force`, is refused with the reason.
LearnResult LearnExaminedFile(cExemplarLibrary& library, const std::string& path,
                              const AnalysisReport& report, bool force);

// The exemplars of a make and model in one library, for AnalysisSettings::exemplarsOf: opened
// read-only on first use and shared by the threads of a run. A library that does not exist
// (yet) has no exemplars and is not created.
class cExemplarLookup {
  public:
    explicit cExemplarLookup(std::string path) : path_(std::move(path)) {}
    ExemplarSet Of(const std::string& make, const std::string& model);

  private:
    std::mutex mutex_;
    std::string path_;
    cExemplarLibrary library_;
    std::string problem_;
    std::map<std::pair<std::string, std::string>, std::vector<Exemplar>> cache_;
};

} // namespace pellvane
