#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "cli/ProgressLine.h"
#include "cli/Terminal.h"

namespace tavio::cli {

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

std::size_t StandardErrorColumns() {
  winsize size{};
  return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool EnableTerminalEscapes() {
  return true;
}

std::optional<std::string> ReadHiddenLine(std::string_view prompt) {
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) {
    return std::nullopt;
  }
  termios shown{};
  const bool canHide = ::tcgetattr(terminal, &shown) == 0;
  if (canHide) {
    termios hidden = shown;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    ::tcsetattr(terminal, TCSAFLUSH, &hidden);
  }
  [[maybe_unused]] const auto written = ::write(terminal, prompt.data(), prompt.size());
  std::optional<std::string> line = std::string();
  for (char c = 0;;) {
    const ssize_t n = ::read(terminal, &c, 1);
    if (n <= 0) {
      line.reset();
      break;
    }
    if (c == '\n') {
      break;
    }
    *line += c;
  }
  if (canHide) {
    ::tcsetattr(terminal, TCSAFLUSH, &shown);
  }
  ::close(terminal);
  return line;
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace tavio::cli
