#include "cli/ProgressLine.h"

#include <string>

namespace tavio::cli {
namespace {

constexpr std::size_t kShowFrom = 4096;
// Redrawn every percent of a known total, every kilobyte of an unknown one.
constexpr std::size_t kUnknownStep = 1024;

}  // namespace

std::string FitToColumns(std::string_view line, std::size_t columns) {
  if (columns == 0) {
    return std::string(line);
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && ++characters == columns) {
      return std::string(line.substr(0, i));
    }
  }
  return std::string(line);
}

void ProgressLine::Update(std::size_t done, std::size_t total) {
  if (!enabled_ || done < kShowFrom) {
    return;
  }
  const std::size_t step = total > 0 ? done * 100 / total : done / kUnknownStep;
  if (drawn_ && step == lastStep_) {
    return;
  }
  lastStep_ = step;
  std::string text = std::to_string(done);
  if (total > 0) {
    text += " / " + std::to_string(total) + " bytes (" + std::to_string(step) + " %)";
  } else {
    text += " bytes";
  }
  // Blanks over whatever is left of a longer drawing.
  const std::size_t width = text.size();
  if (width < width_) {
    text.append(width_ - width, ' ');
  }
  width_ = width;
  out_ << '\r' << text << std::flush;
  drawn_ = true;
}

void ProgressLine::Finish() {
  if (drawn_) {
    out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  }
  drawn_ = false;
  width_ = 0;
  lastStep_ = static_cast<std::size_t>(-1);
}

}  // namespace tavio::cli
