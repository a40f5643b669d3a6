#pragma once

// The environments of the Documents folder's rule on Linux and the folder
// each names: the core's own test checks the rule against them, the
// desktop's test that the desktop and tavio-cli name the same folder in each.

#ifndef _WIN32

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/ScopedEnv.h"

namespace tavio::test {

// In the texts, "{scratch}" stands for the test's scratch folder and
// "{home}" for the home folder in it; a "$HOME" is the file's own.
struct DocumentsEnvironment {
  const char* name;
  const char* documentsVariable;   // $XDG_DOCUMENTS_DIR; nullptr: unset
  bool configHomeSet;              // $XDG_CONFIG_HOME={scratch}/config, else unset
  bool homeSet;                    // $HOME={home}, else unset
  const char* homeUserDirs;        // ~/.config/user-dirs.dirs; nullptr: none
  const char* configHomeUserDirs;  // {scratch}/config/user-dirs.dirs; nullptr: none
  const char* expected;            // the Documents folder; nullptr: none
  // Whether QStandardPaths names the same folder. It reads no
  // $XDG_DOCUMENTS_DIR, takes a relative line as it is and, without $HOME,
  // the root for it.
  bool asQt;
};

inline void PrintTo(const DocumentsEnvironment& environment, std::ostream* out) {
  *out << environment.name;
}

// As xdg-user-dirs-update writes the file.
inline constexpr const char* kXdgUserDirsFile =
    "# This file is written by xdg-user-dirs-update\n"
    "# If you want to change or add directories, just edit the line you're\n"
    "# interested in. All local changes will be retained on the next run.\n"
    "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
    "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
    "# absolute path. No other format is supported.\n"
    "#\n"
    "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n"
    "XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n"
    "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n"
    "XDG_MUSIC_DIR=\"$HOME/Musica\"\n";

inline constexpr DocumentsEnvironment kDocumentsEnvironments[] = {
    {"HomeOnly", nullptr, false, true, nullptr, nullptr, "{home}/Documents", true},
    {"UserDirsAsXdgUserDirsWritesIt", nullptr, false, true, kXdgUserDirsFile, nullptr,
     "{home}/Documenti", true},
    {"UserDirsUnquoted", nullptr, false, true, "XDG_DOCUMENTS_DIR=$HOME/Documenti\n", nullptr,
     "{home}/Documenti", true},
    {"UserDirsAbsoluteWithTrailingSlash", nullptr, false, true,
     "XDG_DOCUMENTS_DIR=\"{scratch}/carte/\"\n", nullptr, "{scratch}/carte", true},
    {"UserDirsWithWindowsLineEnds", nullptr, false, true,
     "XDG_MUSIC_DIR=\"$HOME/Musica\"\r\nXDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\r\n", nullptr,
     "{home}/Documenti", true},
    {"UserDirsLastLineCounts", nullptr, false, true,
     "XDG_DOCUMENTS_DIR=\"$HOME/Vecchi\"\nXDG_DOCUMENTS_DIR=\"$HOME/Nuovi\"\n", nullptr,
     "{home}/Nuovi", true},
    {"UserDirsWithoutDocumentsLine", nullptr, false, true, "XDG_MUSIC_DIR=\"$HOME/Musica\"\n",
     nullptr, "{home}/Documents", true},
    {"UserDirsInXdgConfigHome", nullptr, true, true, "XDG_DOCUMENTS_DIR=\"$HOME/Ignorata\"\n",
     "XDG_DOCUMENTS_DIR=\"$HOME/Dal config\"\n", "{home}/Dal config", true},
    {"XdgConfigHomeWithoutUserDirs", nullptr, true, true, "XDG_DOCUMENTS_DIR=\"$HOME/Ignorata\"\n",
     nullptr, "{home}/Documents", true},
    {"EmptyDocumentsVariableCountsAsUnset", "", false, true, kXdgUserDirsFile, nullptr,
     "{home}/Documenti", true},
    {"NoHomeAbsoluteLine", nullptr, true, false, nullptr, "XDG_DOCUMENTS_DIR=\"{scratch}/carte\"\n",
     "{scratch}/carte", true},
    {"DocumentsVariableFirst", "{scratch}/dalla variabile", false, true, kXdgUserDirsFile, nullptr,
     "{scratch}/dalla variabile", false},
    {"NoHomeDocumentsVariable", "{scratch}/dalla variabile", true, false, nullptr, nullptr,
     "{scratch}/dalla variabile", false},
    {"UserDirsRelativeLinePassedOver", nullptr, false, true, "XDG_DOCUMENTS_DIR=\"Documenti\"\n",
     nullptr, "{home}/Documents", false},
    {"UserDirsEmptyLinePassedOver", nullptr, false, true, "XDG_DOCUMENTS_DIR=\"\"\n", nullptr,
     "{home}/Documents", false},
    {"NoHome", nullptr, true, false, nullptr, nullptr, nullptr, false},
    {"NoHomeForAHomeLine", nullptr, true, false, nullptr, "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n",
     nullptr, false},
};

// One environment set up in `scratch` for the length of a scope: its
// variables set (the old values back at the end) and its files written.
class AppliedDocumentsEnvironment {
 public:
  AppliedDocumentsEnvironment(const DocumentsEnvironment& environment,
                              const std::filesystem::path& scratch)
      : scratch_(scratch),
        documents_("XDG_DOCUMENTS_DIR", OrNull(Filled(environment.documentsVariable))),
        configHome_("XDG_CONFIG_HOME",
                    OrNull(Filled(environment.configHomeSet ? "{scratch}/config" : nullptr))),
        home_("HOME", OrNull(Filled(environment.homeSet ? "{home}" : nullptr))) {
    std::filesystem::create_directories(Home() / ".config");
    std::filesystem::create_directories(scratch_ / "config");
    Write(Home() / ".config" / "user-dirs.dirs", environment.homeUserDirs);
    Write(scratch_ / "config" / "user-dirs.dirs", environment.configHomeUserDirs);
    if (const std::optional<std::string> expected = Filled(environment.expected)) {
      expected_ = *expected;
    }
  }

  // The folder the environment names; nothing when it names none.
  const std::optional<std::filesystem::path>& Expected() const { return expected_; }
  std::filesystem::path Home() const { return scratch_ / "home"; }

 private:
  static const char* OrNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
  }

  // The text with its marks replaced; nothing for no text.
  std::optional<std::string> Filled(const char* text) const {
    if (text == nullptr) {
      return std::nullopt;
    }
    std::string filled(text);
    const std::pair<std::string_view, std::string> marks[] = {{"{home}", Home().string()},
                                                              {"{scratch}", scratch_.string()}};
    for (const auto& [mark, value] : marks) {
      for (std::size_t at = filled.find(mark); at != std::string::npos;
           at = filled.find(mark, at + value.size())) {
        filled.replace(at, mark.size(), value);
      }
    }
    return filled;
  }

  void Write(const std::filesystem::path& file, const char* text) const {
    if (const std::optional<std::string> filled = Filled(text)) {
      std::ofstream(file, std::ios::binary) << *filled;
    }
  }

  std::filesystem::path scratch_;
  ScopedEnv documents_;
  ScopedEnv configHome_;
  ScopedEnv home_;
  std::optional<std::filesystem::path> expected_;
};

}  // namespace tavio::test

#endif
