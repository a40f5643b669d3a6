#pragma once

#include <string>

#include "sim/UniqueFd.h"

namespace tavio::sim {

// A pseudo-terminal in raw mode. The simulator reads and writes the master;
// the tool opens the slave by its path. The simulator keeps a slave
// descriptor of its own open, or the master would report a hang-up whenever
// no client has the slave open.
class Pty {
 public:
  // Throws std::system_error when no pseudo-terminal can be made.
  Pty();

  int Master() const { return master_.Get(); }
  const std::string& SlavePath() const { return slavePath_; }

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slavePath_;
};

}  // namespace tavio::sim
