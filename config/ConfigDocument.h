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
  // Writes to the current file; the caller runs Save As when HasFileName() is false.
  std::optional<std::wstring> Save();
  // Writes to `path`; name and current file change only when the write succeeded.
  std::optional<std::wstring> SaveAs(const std::filesystem::path& path);

  bool HasFileName() const { return !currentFileName_.empty(); }
  const std::filesystem::path& CurrentFileName() const { return currentFileName_; }
  // "Nuovo" or the file's name without folder and extension.
  const std::wstring& Name() const { return name_; }
  // The window title: "<name> - <programName>".
  std::wstring Title(std::wstring_view programName) const;

 private:
  std::filesystem::path currentFileName_;
  std::wstring name_ = L"Nuovo";
};

}  // namespace tavio
