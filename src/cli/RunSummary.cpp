/*
 * Tallies the examined files by rating class into the closing summary line, and draws a progress
 * line that is rewritten in place with a carriage return. Count fills counts_, which Examined sums
 * and Summary reads. Show records the width of what it printed so that Clear blanks exactly that
 * many columns; Clear does nothing before Show has drawn.
 */
#include "cli/RunSummary.h"

#include <numeric>
#include <ostream>
#include <vector>

namespace pellvane::cli {
namespace {

std::string Counted(size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

void cRunTally::Count(int16_t ratingClass) {
    // Any value outside 1 to 5, 0 included, is counted in the refused slot [0].
    ++counts_[ratingClass >= 1 && ratingClass <= 5 ? static_cast<size_t>(ratingClass) : 0];
}

size_t cRunTally::Examined() const {
    return std::accumulate(counts_.begin(), counts_.end(), size_t{0});
}

std::string cRunTally::Summary(size_t skipped) const {
    std::vector<std::string> parts;
    for (size_t ratingClass = 1; ratingClass < counts_.size(); ++ratingClass)
        if (counts_[ratingClass] > 0)
            parts.push_back("class " + std::to_string(ratingClass) + ": " +
                            std::to_string(counts_[ratingClass]));
    if (counts_[0] > 0) parts.push_back("refused: " + std::to_string(counts_[0]));
    std::string text = Counted(Examined(), "file", "files") + " examined";
    // Example: class 1: 3 and refused: 1 give "4 files examined (class 1: 3, refused: 1)".
    for (size_t i = 0; i < parts.size(); ++i) {
        text += i == 0 ? " (" : ", ";
        text += parts[i];
    }
    if (!parts.empty()) text += ")";
    if (skipped > 0) text += ", " + Counted(skipped, "other file", "other files") + " skipped";
    return text;
}

void cProgressLine::Show(size_t done) {
    if (!shown_) return;
    std::string line = "[";
    line += std::to_string(done) + "/" + std::to_string(total_) + "] files examined";
    out_ << '\r' << line << std::flush;
    width_ = line.size();
}

void cProgressLine::Clear() {
    // The width check keeps a second Clear, or one with nothing shown, from writing anything.
    if (!shown_ || width_ == 0) return;
    out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    width_ = 0;
}

} // namespace pellvane::cli
