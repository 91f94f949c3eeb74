/*
 * Builds the CSV table for many files. CsvHeader writes the fixed leading columns, one column per
 * test in TestNames order, then the fixed trailing columns, and CsvRow fills each file's fields in
 * that same order. Every field passes through CsvField, and each line ends in CR LF. Size, hashes
 * and modification time come from the run's evidence record when it took one; otherwise they come
 * from the identity passed in and from the file at the path.
 */
#include "report/CsvReport.h"

#include "analysis/AnalyzeFile.h"
#include "codec/ExifTags.h"
#include "report/CodecListing.h"
#include "report/IdentityJson.h"

#include <array>
#include <vector>

namespace pellvane::report {
namespace {

// The columns before and after the tests' own.
constexpr std::array<std::string_view, 4> kLeadingColumns{"file", "status", "class", "reason"};
constexpr std::array<std::string_view, 7> kTrailingColumns{"make",   "model", "size",           "modified",
                                                           "sha256", "md5",   "imageDataSha256"};

// Each field is quoted by CsvField as needed before the fields are joined with commas.
std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty()) line += ',';
        line += CsvField(field);
    }
    return line + "\r\n";
}

// Each test's status word, in the columns' order; "" for a test that did not apply.
std::vector<std::string> TestStatuses(const AnalysisReport& analysis) {
    // Walks TestNames in the header's order. When several rows share a test's key the last one
    // wins, and a test without a row gets "".
    std::vector<std::string> words;
    for (const TestName& test : TestNames()) {
        std::string word;
        for (const ResultRow& row : analysis.rows)
            if (row.key == test.key) word = row.word;
        words.push_back(word);
    }
    return words;
}

// A tag's text as a spreadsheet cell: trailing zero bytes and spaces dropped, other control
// characters shown as '.'.
std::string TrimmedTag(const cExifCodec& codec, uint32_t tag) {
    // The tag is read from IFD0 only.
    std::string text = codec.TagValueString(tag, kIfd0);
    // Trailing zero bytes are cut. When the text is empty or all zeros, npos + 1 wraps to 0 and
    // the whole text is erased; "Canon\0\0" becomes "Canon".
    text.erase(text.find_last_not_of('\0') + 1);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
    // Spaces are trimmed after control characters became '.', so a trailing control character
    // stays as '.'.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace

std::string CsvField(std::string_view text) {
    // Text without a comma, quote, CR or LF is returned unchanged. Otherwise each quote is doubled
    // inside surrounding quotes: 5" x 7 becomes "5"" x 7".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvHeader() {
    std::vector<std::string> columns(kLeadingColumns.begin(), kLeadingColumns.end());
    for (const TestName& test : TestNames())
        columns.emplace_back(test.caption);
    columns.insert(columns.end(), kTrailingColumns.begin(), kTrailingColumns.end());
    return CsvLine(columns);
}

std::string CsvRow(const std::string& path, const FileExamination& examination, const cExifCodec* codec,
                   const std::optional<FileIdentity>& identity) {
    const AnalysisReport& analysis = examination.analysis;
    // A refused file gets "refused" and an empty class cell.
    std::vector<std::string> fields{path, analysis.refused ? "refused" : "analysed",
                                    analysis.refused ? "" : std::to_string(analysis.ratingClass),
                                    examination.reason};
    const std::vector<std::string> statuses = TestStatuses(analysis);
    fields.insert(fields.end(), statuses.begin(), statuses.end());
    fields.push_back(codec != nullptr ? TrimmedTag(*codec, kTagMake) : "");
    fields.push_back(codec != nullptr ? TrimmedTag(*codec, kTagModel) : "");
    // The bytes the run examined, as it read them; a file examined without a run is read here.
    const EvidenceRecord& evidence = analysis.evidence;
    // The evidence the run took describes the bytes it examined, so it overrides the identity read
    // separately.
    const std::optional<FileIdentity> examined = evidence.taken ? IdentityOf(evidence) : identity;
    fields.push_back(examined ? std::to_string(examined->size) : "");
    // With taken evidence but no recorded time, the cell is empty. Without evidence, the time is
    // read from the path now.
    fields.push_back(evidence.taken ? (evidence.modifiedSeconds ? UtcTimeText(*evidence.modifiedSeconds) : "")
                                    : ModifiedTimeUtc(path));
    fields.push_back(examined ? examined->sha256 : "");
    fields.push_back(examined ? examined->md5 : "");
    std::optional<std::string> imageData;
    // Only computed when a codec holds the file. A file examined without taken evidence is
    // rehashed over the codec's stream range.
    if (codec != nullptr)
        imageData = evidence.taken ? evidence.imageDataSha256
                                   : ImageDataSha256(path, codec->streamOffset(), codec->streamSize());
    fields.push_back(imageData.value_or(""));
    return CsvLine(fields);
}

} // namespace pellvane::report
