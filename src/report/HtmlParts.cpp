/*
 * Supplies the shared HTML building blocks of the report and its index. These are escaping for
 * text and URL paths, Base64 for inline images, and colour and time formatting. There are also
 * fact rows, collapsible blocks, the histogram charts as inline SVG, and the document head with
 * its stylesheet. HtmlEscape decodes UTF-8 one code point at a time through FirstCodePoint and
 * then escapes, marks or copies each one. T looks text up in the "Report" section and escapes it.
 * FactRow, Collapsible and DocumentStart insert their label, summary and title as given, so
 * callers pass those already escaped, as T's output is.
 */
#include "report/HtmlParts.h"

#include "base/Text.h"
#include "report/ReportText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

namespace pellvane::report {
namespace {

// A code point that would steer the page instead of showing, as a visible mark: "<U+202E>".
// Tabs and line breaks keep their place in preformatted text.
std::string VisibleMark(char32_t codePoint) {
    // Tabs and line breaks are below 0x80, so narrowing them to one char loses nothing.
    if (codePoint == '\t' || codePoint == '\n' || codePoint == '\r') return std::string(1, char(codePoint));
    char mark[24];
    // %04X pads to at least four hex digits, so U+202E shows as &lt;U+202E&gt;; 24 bytes leave
    // room for any unsigned value.
    std::snprintf(mark, sizeof mark, "&lt;U+%04X&gt;", static_cast<unsigned>(codePoint));
    return mark;
}

// Only the five characters that can end text or a quoted attribute value get entities; anything
// else returns null for the caller to handle.
const char* EscapeOf(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

// Ties a histogram channel to its text key, English fallback and chart fill colour.
struct Channel {
    cHistogram::Channel channel;
    const char* key;
    const char* english;
    const char* colour;
};

constexpr std::array<Channel, 3> kChannels{{
    {cHistogram::Channel::Red, "Report.Histogram.Red", "Red", "#c62828"},
    {cHistogram::Channel::Green, "Report.Histogram.Green", "Green", "#2e7d32"},
    {cHistogram::Channel::Blue, "Report.Histogram.Blue", "Blue", "#1565c0"},
}};

// Each of the 256 bins is 2 units wide, so a chart is 512 wide; 14 units under the 110-high plot
// hold the tick labels.
constexpr int kChartHeight = 110;
constexpr int kBinWidth = 2;

// One channel's counts as a filled curve, scaled to its highest bin, with a marker under each
// bin where continuity breaks.
std::string ChannelChart(const cHistogram::Counts& counts, const std::vector<int32_t>& breaks,
                         const Channel& channel) {
    // The tallest bin fills the chart height. The max with 1 keeps an all-zero channel from
    // dividing by zero and draws it flat.
    const int32_t highest = std::max(1, *std::max_element(counts.begin(), counts.end()));
    std::ostringstream svg;
    svg << "<svg class=\"histogram\" viewBox=\"0 0 " << 256 * kBinWidth << " " << kChartHeight + 14
        << "\" width=\"" << 256 * kBinWidth << "\" height=\"" << kChartHeight + 14 << "\" role=\"img\">";
    svg << "<rect width=\"100%\" height=\"" << kChartHeight << "\" fill=\"#fafafa\" stroke=\"#ccc\"/>";
    // Break markers are drawn before the curve, so the curve paints over them. Each marker extends
    // one unit past both sides of its bin and runs down through the label strip.
    for (int32_t bin : breaks)
        svg << "<rect class=\"break\" x=\"" << bin * kBinWidth - 1 << "\" y=\"0\" width=\"" << kBinWidth + 2
            << "\" height=\"" << kChartHeight + 14 << "\" fill=\"#ff9800\" opacity=\"0.55\"><title>" << bin
            << "</title></rect>";
    // The path starts at the bottom left and adds two points per bin at that bin's height, giving
    // a flat step. For example, with a highest bin of 200, a count of 100 draws its step at y =
    // 110 − 55 = 55.
    svg << "<path fill=\"" << channel.colour << "\" fill-opacity=\"0.75\" d=\"M0 " << kChartHeight;
    for (size_t bin = 0; bin < counts.size(); ++bin) {
        const double height = static_cast<double>(counts[bin]) * kChartHeight / highest;
        char point[64];
        std::snprintf(point, sizeof point, " L%zu %.1f L%zu %.1f", bin * kBinWidth, kChartHeight - height,
                      (bin + 1) * kBinWidth, kChartHeight - height);
        svg << point;
    }
    // The path closes at the bottom right, so the area under the steps fills.
    svg << " L" << 256 * kBinWidth << " " << kChartHeight << " Z\"/>";
    // Labels are placed at 0, 64, 128 and 192, since the next step passes 255.
    for (int tick = 0; tick <= 255; tick += 64)
        svg << "<text x=\"" << tick * kBinWidth << "\" y=\"" << kChartHeight + 12 << "\" font-size=\"10\">"
            << tick << "</text>";
    return svg.str() + "</svg>";
}

std::string BreaksText(const std::vector<int32_t>& breaks) {
    if (breaks.empty()) return T("Report.Histogram.NoBreaks", "no break in continuity");
    std::string text = T("Report.Histogram.Breaks", "continuity breaks at") + " ";
    for (size_t i = 0; i < breaks.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(breaks[i]);
    return text;
}

// One stylesheet serves screen and print. In print, each section.page starts a new page and the
// pages are numbered. Unopened details are hidden, and the codec section is dropped unless one of
// its listings is open.
const char* kStyles = R"css(
body{font-family:"DejaVu Sans","Noto Sans CJK SC","WenQuanYi Micro Hei",Arial,sans-serif;font-size:11pt;color:#222;margin:2em auto;max-width:60em;padding:0 1em}
header{border-bottom:3px solid #345;margin-bottom:1em}header p{margin:.2em 0;color:#555}
h1{font-size:1.6em;margin:.2em 0}h2{font-size:1.25em;border-bottom:1px solid #bbb;padding-bottom:.2em;margin-top:1.6em}
table{border-collapse:collapse;width:100%}td,th{border:1px solid #ccc;padding:.3em .5em;vertical-align:top;text-align:left}
th{background:#eef}table.facts td:first-child{width:16em;font-weight:bold}
.hash,.mono{font-family:"DejaVu Sans Mono",monospace;word-break:break-all}
.note{font-size:.9em;color:#444}
.rating{display:flex;gap:1em;align-items:center}.swatch{padding:8px;border-radius:6px}
.class-title{font-size:1.5em;font-weight:bold;margin:0}.message{font-weight:bold}.legacy{color:#b71c1c}
.results td.caption{font-weight:bold;width:14em}.status{width:8em;font-weight:bold}
.level1{color:#b71c1c}.level2{color:#d84315}.level3{color:#ef6c00}.level4{color:#827717}.level5{color:#2e7d32}
ul.evidence{margin:0;padding-left:1.2em}ul.evidence.marked{list-style:none;padding-left:0}
ul.evidence.marked li{padding-left:1.2em;text-indent:-1.2em}li.deciding{font-weight:bold}
nav.contents ol{columns:2;margin:.3em 0}code.raw{font-size:.8em;color:#666;font-weight:normal}
.refusal{font-weight:bold;font-size:1.2em}
.credential-summary{font-weight:bold}.credential-thumbnail{max-width:8em;max-height:8em;float:right;margin-left:1em}
ol.credential-manifests>li{clear:both;margin-bottom:.8em}tr.failure td{color:#b71c1c}td.state.Trusted{color:#2e7d32}
td.state.Invalid{color:#b71c1c}
.pictures{display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start}
figure{margin:0;border:1px solid #ccc;padding:.5em;background:#fff;max-width:100%}
figure img{display:block;max-width:100%;height:auto}figcaption{font-size:.9em;margin-top:.3em;max-width:40em}
.dot{display:inline-block;width:.9em;height:.9em;border-radius:50%;margin-right:.4em;vertical-align:middle}
pre{font-size:8.5pt;white-space:pre-wrap;word-break:break-all;background:#f6f6f6;padding:.5em}
summary{cursor:pointer;font-weight:bold;margin:.5em 0}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
@page{size:A4;margin:15mm 15mm 18mm;@bottom-right{content:counter(page) " / " counter(pages);font-size:9pt;color:#555}}
@media print{
body{margin:0;max-width:none;font-size:10pt}
td,th{padding:.15em .4em}h2{margin-top:1.1em}nav.contents ol{columns:3}header{margin-bottom:.5em}
table.facts td:first-child{width:11em}.hash{font-size:8.5pt;white-space:nowrap}
section.page{break-before:page}nav.contents a{color:inherit;text-decoration:none}
tr,figure,.rating,li,svg{break-inside:avoid}
thead{display:table-header-group}h2{break-after:avoid}
details:not([open]){display:none}#codec:not(:has(details[open])){display:none}
}
)css";

} // namespace

std::string T(std::string_view key, std::string_view english) {
    // Escaping after the lookup keeps a translation from injecting markup.
    return HtmlEscape(GetText("Report", key, english));
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto [codePoint, length] = FirstCodePoint(text);
        // Length 0 marks a byte that does not start valid UTF-8. That single byte becomes U+FFFD
        // and the scan moves on one byte, so each bad byte gets its own replacement.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        // Entities need a one-byte code point. Longer sequences go to the steering test and are
        // otherwise copied whole.
        if (const char* escape = EscapeOf(text[0]); length == 1 && escape != nullptr)
            out += escape;
        else if (SteersDisplay(codePoint))
            out += VisibleMark(codePoint);
        else
            out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

std::string UrlPathEscape(std::string_view name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Each byte is encoded on its own, so a multibyte UTF-8 name gives one %XX per byte, and a
    // space becomes %20.
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble comes first: byte 0x2F gives %2F.
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0F];
        }
    }
    return out;
}

std::string Base64(std::span<const uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes makes four characters, so 4 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Missing trailing bytes count as zero, and the left tests keep every read inside the
        // span.
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        // One byte left gives two '=' pads and two bytes give one; "M" encodes as "TQ==".
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::string ColourHex(uint32_t rgb) {
    char text[8];
    // Bits above the low 24 are dropped, and smaller values are zero-padded to six digits:
    // 0x2E7D32 gives #2e7d32.
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

std::string TimeText(std::chrono::system_clock::time_point time, bool utc) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // gmtime_r and localtime_r are the POSIX reentrant forms; a time they cannot break down shows
    // as a dash.
    if ((utc ? gmtime_r(&seconds, &parts) : localtime_r(&seconds, &parts)) == nullptr) return "—";
    char text[64];
    // UTC uses the ISO 8601 form ending in Z, and local time appends the numeric offset from %z.
    std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S %z", &parts);
    return text;
}

std::string FactRow(const std::string& label, const std::string& value, const std::string& valueClass) {
    // label and valueClass go in as given, so they must already be HTML; only value is escaped.
    const std::string attribute = valueClass.empty() ? "" : " class=\"" + valueClass + "\"";
    return "<tr><td>" + label + "</td><td" + attribute + ">" + HtmlEscape(value) + "</td></tr>";
}

std::string Collapsible(const std::string& summary, const std::string& content) {
    return "<details><summary>" + summary + "</summary>" + content + "</details>";
}

std::optional<Fact::Value> FactValue(const Finding& finding, std::string_view name) {
    // The first fact with the name wins, so a later duplicate name is never seen.
    for (const Fact& fact : finding.facts)
        if (fact.name == name) return fact.value;
    return std::nullopt;
}

std::string HistogramSection(const cHistogram* histogram) {
    std::string html = "<section id=\"histogram\"><h2>" + T("Report.Histogram", "Histograms") + "</h2>";
    // A null histogram and one never loaded read alike: a sentence replaces the charts.
    if (histogram == nullptr || !histogram->IsHistogramLoaded())
        return html + "<p>" +
               T("Report.Histogram.None", "The picture was not decoded; there is no histogram.") +
               "</p></section>";
    html +=
        "<p class=\"note\">" +
        T("Report.Histogram.Note",
          "The sampled histograms the histogram test judged. Marked bins break the continuity: their counts "
          "differ from what their neighbours lead one to expect.") +
        "</p>";
    // This order must match kChannels (red, green, blue), since both are indexed by i.
    const cHistogram::Counts* counts[] = {&histogram->HistRed(), &histogram->HistGreen(),
                                          &histogram->HistBlue()};
    for (size_t i = 0; i < kChannels.size(); ++i) {
        // The marked bins are computed here with cHistogram::kAnalysisThreshold and are not read
        // from the analysis.
        const std::vector<int32_t> breaks =
            histogram->SuspiciousBins(kChannels[i].channel, cHistogram::kAnalysisThreshold);
        // data-breaks carries the count of marked bins for each channel.
        html += "<figure class=\"channel\" data-breaks=\"" + std::to_string(breaks.size()) + "\">" +
                ChannelChart(*counts[i], breaks, kChannels[i]) + "<figcaption><b>" +
                T(kChannels[i].key, kChannels[i].english) + "</b>: " + BreaksText(breaks) +
                "</figcaption></figure>";
    }
    return html + "</section>";
}

std::string DocumentStart(const std::string& title, const std::string& product) {
    // The lang attribute comes from the interface-language text, escaped. The title goes in twice,
    // unescaped, and product is escaped.
    return "<!DOCTYPE html>\n<html lang=\"" + HtmlEscape(GetText("Report", "Report.Language", "en")) +
           "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\"><title>" +
           title + "</title><style>" + kStyles + "</style></head><body><header><p>" + HtmlEscape(product) +
           "</p><h1>" + title + "</h1></header>\n";
}

std::string DocumentEnd() {
    // The listings stay collapsed, and off paper, unless the reader opens them.
    return "</body></html>\n";
}

} // namespace pellvane::report
