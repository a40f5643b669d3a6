#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavio::cli {

// The command-line arguments after the program's name, in UTF-8. On Windows
// they are taken from the wide command line, so that file names outside the
// ANSI code page arrive whole; elsewhere they are `argv` as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// While it lives, a Windows console shows the UTF-8 that the tool writes
// ("relè", not "rel├¿"); the console's own code page is put back at the end,
// so the window the tool ran in stays as it was. Elsewhere it does nothing.
// Lets standard error take the terminal's escape sequences (cursor up,
// clear line), for progress drawn in place; false when it cannot.
bool EnableTerminalEscapes();

// Asks `prompt` on the terminal itself (standard input and output may be a
// script's) and reads one line without showing what is typed, for a
// password; nothing when there is no terminal or the input ends first.
std::optional<std::string> ReadHiddenLine(std::string_view prompt);

class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  unsigned previousCodePage_ = 0;
};

}  // namespace tavio::cli
