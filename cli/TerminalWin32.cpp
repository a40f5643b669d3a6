#include <io.h>
#include <stdio.h>

#include "cli/ProgressLine.h"

namespace tavio::cli {

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

}  // namespace tavio::cli
