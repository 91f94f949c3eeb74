#pragma once
// What a run of many files tells on standard error besides the problems: a progress line while
// it works, and a closing summary of the files examined, their classes and the refusals.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace pellvane::cli {

class cRunTally {
  public:
    // `ratingClass` 1 to 5, or 0 for a refused file.
    void Count(int16_t ratingClass);
    size_t Examined() const;
    // "12 files examined (class 1: 3, class 4: 8, refused: 1), 2 other files skipped"
    std::string Summary(size_t skipped) const;

  private:
    std::array<size_t, 6> counts_{}; // by class; [0]: refused
};

// "[3/120] files examined" rewritten in place on `out`; cleared before any other output, so
// that a message never runs on from it.
class cProgressLine {
  public:
    cProgressLine(std::ostream& out, bool shown, size_t total) : out_(out), shown_(shown), total_(total) {}
    void Show(size_t done);
    void Clear();

  private:
    std::ostream& out_;
    bool shown_ = false;
    size_t total_ = 0;
    size_t width_ = 0; // of the line now shown
};

} // namespace pellvane::cli
