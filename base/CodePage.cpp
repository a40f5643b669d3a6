#include "base/CodePage.h"

#include <array>
#include <cstdint>
#include <type_traits>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tavio {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Reads one code point of `text` at `i` and moves `i` past it. With a 16-bit
// wchar_t a surrogate pair is one code point and a lone surrogate is invalid.
char32_t NextCodePoint(std::wstring_view text, std::size_t& i) {
  const auto first = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i++]));
  if constexpr (sizeof(wchar_t) == 2) {
    if (IsHighSurrogate(first)) {
      if (i < text.size()) {
        const auto second = static_cast<char32_t>(static_cast<char16_t>(text[i]));
        if (IsLowSurrogate(second)) {
          ++i;
          return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
        }
      }
      return kReplacementCharacter;
    }
    if (IsLowSurrogate(first)) {
      return kReplacementCharacter;
    }
  }
  if (first > 0x10FFFF || IsHighSurrogate(first) || IsLowSurrogate(first)) {
    return kReplacementCharacter;
  }
  return first;
}

void AppendWide(std::wstring& out, char32_t c) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(c);
}

#ifndef _WIN32
// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined stand for the C1 controls of the same number, so that every byte
// survives a round trip through Unicode.
constexpr std::array<char16_t, 32> kHighControlsOf1252{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t Windows1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    return kHighControlsOf1252[byte - 0x80];
  }
  return byte;
}

char UnicodeToWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    return static_cast<char>(c);
  }
  for (std::size_t i = 0; i < kHighControlsOf1252.size(); ++i) {
    if (kHighControlsOf1252[i] == c) {
      return static_cast<char>(0x80 + i);
    }
  }
  return '?';
}
#endif

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

#ifdef _WIN32

std::string WideToAnsi(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  // A UTF-8 system code page takes no default character.
  const char* defaultChar = GetACP() == CP_UTF8 ? nullptr : "?";
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, defaultChar, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), size, defaultChar, nullptr);
  }
  return bytes;
}

std::wstring AnsiToWide(std::string_view bytes) {
  if (bytes.empty()) {
    return {};
  }
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), size);
  }
  return text;
}

#else

std::string WideToAnsi(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bytes += UnicodeToWindows1252(NextCodePoint(text, i));
  }
  return bytes;
}

std::wstring AnsiToWide(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    text += static_cast<wchar_t>(Windows1252ToUnicode(static_cast<unsigned char>(byte)));
  }
  return text;
}

#endif

std::string WideToUtf8(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    AppendUtf8(bytes, NextCodePoint(text, i));
  }
  return bytes;
}

std::wstring Utf8ToWide(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) {
      text += static_cast<wchar_t>(lead);
      continue;
    }
    // Well-formed sequences as the Unicode standard lists them: the allowed
    // range of the second byte depends on the lead byte.
    int continuationCount = 0;
    char32_t codePoint = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuationCount = 1;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuationCount = 2;
      codePoint = lead & 0x0F;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuationCount = 3;
      codePoint = lead & 0x07;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      text += static_cast<wchar_t>(kReplacementCharacter);
      continue;
    }
    bool complete = true;
    for (int k = 0; k < continuationCount; ++k) {
      const auto next = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
      if (i >= bytes.size() || next < low || next > high) {
        complete = false;  // the offending byte starts the next sequence
        break;
      }
      codePoint = (codePoint << 6) | (next & 0x3F);
      ++i;
      low = 0x80;
      high = 0xBF;
    }
    AppendWide(text, complete ? codePoint : kReplacementCharacter);
  }
  return text;
}

std::u32string WideToCodePoints(std::wstring_view text) {
  std::u32string codePoints;
  codePoints.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    codePoints += NextCodePoint(text, i);
  }
  return codePoints;
}

std::wstring CodePointsToWide(std::u32string_view codePoints) {
  std::wstring text;
  text.reserve(codePoints.size());
  for (const char32_t c : codePoints) {
    const bool valid = c <= 0x10FFFF && !IsHighSurrogate(c) && !IsLowSurrogate(c);
    AppendWide(text, valid ? c : kReplacementCharacter);
  }
  return text;
}

}  // namespace tavio
