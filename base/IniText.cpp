#include "base/IniText.h"

#include <vector>

namespace tavio {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The lines of `text` without their LF; a last line without LF counts too.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
    return std::nullopt;
  }
  return line.substr(1, line.size() - 2);
}

// Whether `line` is "key = value" for `key`; sets `value` then.
bool IsKeyLine(std::string_view line, std::string_view key, std::string_view& value) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || TrimBlanks(line.substr(0, equals)) != key) {
    return false;
  }
  value = TrimBlanks(line.substr(equals + 1));
  return true;
}

// Where section `section` and its key `key` stand among `lines`.
struct KeyPlace {
  std::optional<std::size_t> sectionLine;
  std::optional<std::size_t> keyLine;
  std::size_t sectionEnd = 0;  // one past the section's last non-blank line
  std::string_view value;
};

KeyPlace FindKey(const std::vector<std::string_view>& lines, std::string_view section,
                 std::string_view key) {
  KeyPlace place;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i])) {
      inSection = !place.sectionLine && *name == section;
      if (inSection) {
        place.sectionLine = i;
        place.sectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection) {
      continue;
    }
    if (!TrimBlanks(lines[i]).empty()) {
      place.sectionEnd = i + 1;
    }
    if (!place.keyLine && IsKeyLine(lines[i], key, place.value)) {
      place.keyLine = i;
    }
  }
  return place;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key) {
  const KeyPlace place = FindKey(Lines(text), section, key);
  if (!place.keyLine) {
    return std::nullopt;
  }
  std::string_view value = place.value;
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
  std::vector<std::string_view> lines = Lines(text);
  const KeyPlace place = FindKey(lines, section, key);
  const std::string keyLine = std::string(key) + "=" + std::string(value);
  std::vector<std::string> added;
  std::size_t replaceAt = lines.size();
  std::size_t insertAt = lines.size();
  if (place.keyLine) {
    replaceAt = *place.keyLine;
  } else if (place.sectionLine) {
    insertAt = place.sectionEnd;
    added = {keyLine};
  } else {
    if (!lines.empty() && !TrimBlanks(lines.back()).empty()) {
      added.emplace_back();  // a blank line between sections, as Qt writes them
    }
    added.push_back("[" + std::string(section) + "]");
    added.push_back(keyLine);
  }

  std::string result;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    if (i == insertAt) {
      for (const std::string& line : added) {
        result += line;
        result += '\n';
      }
    }
    if (i == lines.size()) {
      break;
    }
    result += i == replaceAt ? std::string_view(keyLine) : lines[i];
    result += '\n';
  }
  return result;
}

}  // namespace tavio
