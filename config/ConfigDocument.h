#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/ConfigData.h"
#include "config/ConfigText.h"

namespace tavio {

// The configuration being worked on, its text buffer and the file it belongs
// to: the logic of New, Open, Save and Save As, without any dialog.
// Each file operation returns the message to show the operator (caption
// "Attenzione ", warning icon), or nothing when it succeeded.
class ConfigDocument {
 public:
  ConfigData Data;
  ConfigText Text;

  // Defaults, name "Nuovo", no current file.
  void New();
  // A failed Open changes nothing.
  std::optional<std::wstring> Open(const std::filesystem::path& path);
  // Opens a file as a new configuration: its data, but no current file, so
  // that Save asks for a name and the file (a safety copy) is never
  // overwritten; the name is "Nuovo (da <file's name>)". A failed open
  // changes nothing.
  std::optional<std::wstring> OpenAsNew(const std::filesystem::path& path);
  // A configuration text kept elsewhere (the fleet registry's record of a
  // send or a copy) as a new configuration, as OpenAsNew opens a file: no
  // current file, the name "Nuovo (da <origin>)". `bytes` are in the code
  // page of the files. A refused text changes nothing.
  std::optional<std::wstring> OpenTextAsNew(std::string_view bytes, std::wstring_view origin);
  // Writes to the current file; the caller runs Save As when HasFileName() is false.
  std::optional<std::wstring> Save();
  // Writes to `path`; name and current file change only when the write succeeded.
  std::optional<std::wstring> SaveAs(const std::filesystem::path& path);

  bool HasFileName() const { return !currentFileName_.empty(); }
  const std::filesystem::path& CurrentFileName() const { return currentFileName_; }
  // "Nuovo", the file's name without folder and extension, or after
  // OpenAsNew "Nuovo (da <that name>)".
  const std::wstring& Name() const { return name_; }
  // The window title: "<name> - <programName>".
  std::wstring Title(std::wstring_view programName) const;

 private:
  // Reads and parses the file into `data` and `text`; the message, or nothing.
  static std::optional<std::wstring> Read(const std::filesystem::path& fullPath, ConfigData& data,
                                          ConfigText& text);

  std::filesystem::path currentFileName_;
  std::wstring name_ = L"Nuovo";
};

}  // namespace tavio
