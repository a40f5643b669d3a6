#include <unistd.h>

#include "cli/ProgressLine.h"

namespace tavio::cli {

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace tavio::cli
