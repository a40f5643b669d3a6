#include "config/ConfigText.h"

#include <array>
#include <string>

#include "base/CodePage.h"
#include "config/ConfigFields.h"
#include "base/NextToken.h"
#include "base/UnicodeSpace.h"

namespace tavio {

std::optional<std::size_t> FormatConfigText(const ConfigData& data, ConfigText& text) {
  std::string lines;
  for (const ConfigField& field : kConfigFields) {
    lines += field.key;
    lines += WideToAnsi(data.*field.member);
    lines += "\r\n";
  }
  // The lines are collected apart from the buffer, so a text that is too long leaves the buffer
  // untouched.
  if (!text.Assign(lines)) {
    return std::nullopt;
  }
  return lines.size();
}

int ParseConfigText(const ConfigText& text, ConfigData& data) {
  data = ConfigData{};
  std::array<std::wstring, kConfigFields.size()> keys;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i].assign(kConfigFields[i].key.begin(), kConfigFields[i].key.end());
  }
  std::array<bool, kConfigFields.size()> found{};

  // Splitting at every run of CR and LF leaves no empty lines.
  for (const std::wstring& line : SplitTokens(AnsiToWide(text.Text()), L"\r\n")) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // A key matches anywhere in the line, so order matters: "comando stato =" also contains
      // "stato =" and reaches its own field only because the earlier "stato =" line is already
      // marked as found.
      if (found[i] || line.find(keys[i]) == std::wstring::npos) {
        continue;
      }
      // The line holds the key, so it holds an "=".
      const std::wstring_view afterEquals = std::wstring_view(line).substr(line.find(L'=') + 1);
      // The cut is at the first "=", so a value such as "Input=$IN" keeps its own.
      data.*kConfigFields[i].member = std::wstring(TrimUnicodeSpace(afterEquals));
      found[i] = true;
      break;
    }
  }

  for (std::size_t i = kFirstRequiredField; i < kConfigFields.size(); ++i) {
    if ((data.*kConfigFields[i].member).empty()) {
      // Index 2 gives error 1 and index 11 gives error 10.
      return static_cast<int>(i - kFirstRequiredField + 1);
    }
  }
  return 0;
}

}  // namespace tavio
