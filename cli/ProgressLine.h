#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tavio::cli {

// True when standard error is a terminal (not a file or a pipe).
bool StandardErrorIsTerminal();
// How many columns the terminal of standard error has; 0 when not known.
std::size_t StandardErrorColumns();

// `line` (UTF-8) cut to fit a terminal row of `columns` without wrapping:
// at most columns - 1 characters, since a terminal that wraps at the last
// column would push the next line down; 0 columns leave it whole.
std::string FitToColumns(std::string_view line, std::size_t columns);

// A one-line progress indicator for long transfers, redrawn in place with a
// carriage return and wiped at the end. Short transfers never show: it
// starts once a transfer has passed a few kilobytes.
class ProgressLine {
 public:
  // Draws on `out` when `enabled`; otherwise does nothing at all.
  ProgressLine(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}

  // `done` bytes of `total` (0: not known beforehand).
  void Update(std::size_t done, std::size_t total);
  // Wipes the line, if it was drawn.
  void Finish();

 private:
  std::ostream& out_;
  bool enabled_;
  bool drawn_ = false;
  std::size_t width_ = 0;  // characters of the last drawing
  std::size_t lastStep_ = static_cast<std::size_t>(-1);
};

}  // namespace tavio::cli
