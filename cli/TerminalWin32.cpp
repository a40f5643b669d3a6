#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <io.h>
#include <shellapi.h>
#include <stdio.h>

#include <memory>

#include "base/CodePage.h"
#include "cli/ProgressLine.h"
#include "cli/Terminal.h"

namespace tavio::cli {

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

std::size_t StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return 0;
  }
  return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // The C runtime's argv went through the ANSI code page, which turns every
  // character outside it into '?'.
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
      CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  if (!wide) {
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    args.push_back(WideToUtf8(wide.get()[i]));
  }
  return args;
}

bool EnableTerminalEscapes() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode)) {
    return false;
  }
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::optional<std::string> ReadHiddenLine(std::string_view prompt) {
  // The console itself, whatever standard input and output were given.
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const std::wstring shownPrompt = Utf8ToWide(prompt);
  DWORD written = 0;
  if (output != INVALID_HANDLE_VALUE) {
    WriteConsoleW(output, shownPrompt.data(), static_cast<DWORD>(shownPrompt.size()), &written,
                  nullptr);
  }
  DWORD shown = 0;
  const bool canHide = GetConsoleMode(input, &shown) != 0;
  if (canHide) {
    SetConsoleMode(input, (shown & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  }
  std::optional<std::wstring> line = std::wstring();
  for (;;) {
    wchar_t c = 0;
    DWORD read = 0;
    if (!ReadConsoleW(input, &c, 1, &read, nullptr) || read == 0) {
      line.reset();
      break;
    }
    if (c == L'\n') {
      break;
    }
    if (c != L'\r') {
      *line += c;
    }
  }
  if (canHide) {
    SetConsoleMode(input, shown);
  }
  if (output != INVALID_HANDLE_VALUE) {
    WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
    CloseHandle(output);
  }
  CloseHandle(input);
  if (!line) {
    return std::nullopt;
  }
  return WideToUtf8(*line);
}

Utf8Console::Utf8Console() {
  // Only a console has a code page of its own; a pipe or a file takes the
  // UTF-8 bytes as they are.
  if (GetConsoleWindow() != nullptr || _isatty(_fileno(stdout)) != 0 ||
      _isatty(_fileno(stderr)) != 0) {
    const UINT previous = GetConsoleOutputCP();
    if (previous != 0 && previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
      previousCodePage_ = previous;
    }
  }
}

Utf8Console::~Utf8Console() {
  if (previousCodePage_ != 0) {
    SetConsoleOutputCP(previousCodePage_);
  }
}

}  // namespace tavio::cli
