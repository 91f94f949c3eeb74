/*
 * Builds the plain-text pieces of a report and the whole report for the clipboard: the file
 * summary line, readable sizes, camera names, evidence lines with the deciding finding marked, and
 * an escaping pass for text read from files. Printable walks its input one code point at a time
 * through FirstCodePoint and SteersDisplay, escaping invalid bytes and display-steering code
 * points and copying everything else. ReportAsText joins FileSummaryLine, each row with its
 * EvidenceLines passed through MarkedEvidence, the rating heading and the messages, and finally
 * the further checks when there are any. AppendLine drops empty parts, so only the explicit line
 * breaks separate the sections.
 */
#include "report/ReportText.h"

#include "analysis/Evidence.h"
#include "report/FurtherSummary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace pellvane {
namespace {

// Joins the parts of the file summary line: an em dash with a space on each side.
constexpr std::string_view kSeparator = " \u2014 ";
// The deciding finding gets a right-pointing triangle and the other findings get a bullet, each
// followed by a space.
constexpr std::string_view kDecidingMark = "\u25B6 ";
constexpr std::string_view kOtherMark = "\u2022 ";

// printf rounding to one decimal, for example 1.5 from 1536 bytes divided by 1024.
std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// An empty line adds nothing, not even its line break, so a missing description or message leaves
// no blank line.
void AppendLine(std::string& text, std::string_view line) {
    if (line.empty()) return;
    text.append(line);
    text.push_back('\n');
}

// C0 controls, DEL and C1 controls; the Arabic letter mark; the left-to-right and right-to-left
// marks; the embeddings and overrides; the isolates.
constexpr std::array<std::pair<char32_t, char32_t>, 6> kSteeringRanges{{
    {0x0000, 0x001F},
    {0x007F, 0x009F},
    {0x061C, 0x061C},
    {0x200E, 0x200F},
    {0x202A, 0x202E},
    {0x2066, 0x2069},
}};

std::string Escape(const char* prefix, uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*x", prefix, digits, value);
    return text;
}

} // namespace

// The lead byte sets the length. C0 and C1 cannot start a sequence because they would only encode
// ASCII in two bytes, and F5 and above would go past U+10FFFF.
Utf8Start FirstCodePoint(std::string_view text) {
    if (text.empty()) return {};
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || length > text.size()) return {};
    // Keeps the lead byte's payload bits: 0x7F >> 2 is 0x1F for two bytes, 0x0F for three and 0x07
    // for four. For example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9 (é).
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        // Each continuation byte must be 10xxxxxx; a sequence that is cut or broken makes the
        // whole start invalid.
        if ((byte(i) & 0xC0) != 0x80) return {};
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
        return {};
    return {codePoint, length};
}

// A linear scan of the inclusive ranges; for example, U+202E falls in 0x202A to 0x202E.
bool SteersDisplay(char32_t codePoint) {
    return std::any_of(kSteeringRanges.begin(), kSteeringRanges.end(), [&](const auto& range) {
        return codePoint >= range.first && codePoint <= range.second;
    });
}

// Only trailing zero bytes are dropped. A zero byte inside the text lies in the C0 range and comes
// out as "\x00".
std::string Printable(std::string_view text) {
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Start start = FirstCodePoint(text);
        // An invalid start escapes just its first byte, so a lone 0xE9 becomes "\xe9" and the next
        // byte is tried on its own.
        if (start.length == 0)
            out += Escape("\\x", static_cast<uint8_t>(text[0]), 2);
        else if (SteersDisplay(start.codePoint))
            out += start.codePoint < 0x80 ? Escape("\\x", start.codePoint, 2)
                                          : Escape("\\u", start.codePoint, 4);
        else
            out.append(text.substr(0, start.length));
        // Without the minimum of 1, an invalid byte (length 0) would never be consumed and the
        // loop would not end.
        text.remove_prefix(std::max<size_t>(start.length, 1));
    }
    return out;
}

// The units are binary multiples and there is no step past MB. 1023 gives "1023 B", 5242880 gives
// "5.0 MB", and 1048575 gives "1024.0 KB" after rounding.
std::string ReadableSize(uint64_t bytes) {
    constexpr double kKiB = 1024.0;
    if (bytes < 1024) return std::to_string(bytes) + " B";
    if (bytes < 1024 * 1024) return OneDecimal(double(bytes) / kKiB) + " KB";
    return OneDecimal(double(bytes) / (kKiB * kKiB)) + " MB";
}

// Only the first word of the make is compared, case-insensitively, with the start of the model.
// "NIKON CORPORATION" with "NIKON D70" therefore gives "NIKON D70".
std::string CameraName(std::string_view make, std::string_view model) {
    if (make.empty()) return std::string(model);
    if (model.empty()) return std::string(make);
    // Makers write their name in upper case in one tag and mixed case in the other.
    const auto sameLetters = [](char a, char b) {
        return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
    };
    const std::string_view firstWord = make.substr(0, make.find(' '));
    if (model.size() >= firstWord.size() &&
        std::equal(firstWord.begin(), firstWord.end(), model.begin(), sameLetters))
        return std::string(model);
    return std::string(make) + " " + std::string(model);
}

// The lambda skips empty parts and puts the separator only between parts. With an empty name, the
// line starts directly with the size.
std::string FileSummaryLine(const FileSummary& file) {
    std::string line = file.name;
    const auto add = [&line](const std::string& part) {
        if (part.empty()) return;
        if (!line.empty()) line += kSeparator;
        line += part;
    };
    add(ReadableSize(file.bytes));
    // The dimensions appear only when both are positive, so a picture that did not decode shows no
    // size in pixels.
    if (file.width > 0 && file.height > 0)
        add(std::to_string(file.width) + " \u00D7 " + std::to_string(file.height));
    add(file.camera);
    return line;
}

// Starting at size() means no line is marked when no finding has a status that tests true. A later
// finding overwrites an earlier index, so the last one wins.
std::vector<EvidenceLine> EvidenceLines(const ResultRow& row) {
    std::vector<EvidenceLine> lines;
    lines.reserve(row.findings.size());
    size_t deciding = row.findings.size();
    for (size_t i = 0; i < row.findings.size(); ++i)
        if (row.findings[i].status) deciding = i;
    for (size_t i = 0; i < row.findings.size(); ++i)
        lines.push_back({EvidenceText(row.findings[i]), i == deciding});
    return lines;
}

std::string MarkedEvidence(const EvidenceLine& line) {
    return std::string(line.deciding ? kDecidingMark : kOtherMark) + line.text;
}

// One blank line follows the file line, and another comes before the rating block.
std::string ReportAsText(const FileSummary& file, const AnalysisReport& report, const RatingTexts& texts) {
    std::string text;
    AppendLine(text, FileSummaryLine(file));
    text.push_back('\n');
    for (const ResultRow& row : report.rows) {
        AppendLine(text, row.caption + ": " + row.word);
        for (const EvidenceLine& line : EvidenceLines(row))
            AppendLine(text, "    " + MarkedEvidence(line));
    }
    text.push_back('\n');
    AppendLine(text, texts.heading + " " + report.title);
    AppendLine(text, report.description);
    AppendLine(text, report.messages.message);
    // The alert and the notice are joined with no separator and take up no line when both are
    // empty.
    AppendLine(text, report.messages.legacyAlert + report.messages.legacyNotice);
    // The further-checks section, with its own blank line and title, appears only when the report
    // has such rows.
    if (!report.furtherChecks.empty()) {
        text.push_back('\n');
        AppendLine(text, report::FurtherChecksTitle());
        for (const ResultRow& row : report.furtherChecks) {
            AppendLine(text, row.caption + ": " + row.word);
            for (const EvidenceLine& line : EvidenceLines(row))
                AppendLine(text, "    " + MarkedEvidence(line));
        }
        AppendLine(text, report::FurtherChecksSummary(report));
    }
    return text;
}

} // namespace pellvane
