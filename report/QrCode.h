#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tavio {

// A QR code symbol: `size` × `size` modules, row by row, true where dark.
struct QrSymbol {
  int size = 0;
  std::vector<bool> dark;

  bool Dark(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

// The smallest symbol holding exactly `bytes` in byte mode, with error
// correction level M (a label keeps reading with a scratch or a smudge). Text
// beyond ASCII is marked as UTF-8 (ECI 26), so that readers do not take it
// for Latin-1. Absent when the bytes do not fit in a symbol.
std::optional<QrSymbol> EncodeQr(std::string_view bytes);

}  // namespace tavio
