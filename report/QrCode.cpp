/*
 * Encodes bytes with libqrencode and copies the result into a QrSymbol; ASCII goes straight to the
 * byte-mode encoder, other text through an input list. Version 0 lets the library choose the
 * smallest symbol that holds the data.
 */
#include "report/QrCode.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace tavio {
namespace {

struct QrcodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
struct QrinputFree {
  void operator()(QRinput* input) const { QRinput_free(input); }
};

constexpr unsigned kEciUtf8 = 26;

}  // namespace

std::optional<QrSymbol> EncodeQr(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::unique_ptr<QRcode, QrcodeFree> code;
  if (ascii) {
    // Plain byte mode: what every reader takes.
    code.reset(QRcode_encodeData(size, data, 0, QR_ECLEVEL_M));
  } else {
    const std::unique_ptr<QRinput, QrinputFree> input(QRinput_new2(0, QR_ECLEVEL_M));
    // The ECI header goes in before the data, because it applies to the segments that follow it.
    if (!input || QRinput_appendECIheader(input.get(), kEciUtf8) != 0 ||
        QRinput_append(input.get(), QR_MODE_8, size, data) != 0) {
      return std::nullopt;
    }
    code.reset(QRcode_encodeInput(input.get()));
  }
  if (!code) {
    return std::nullopt;
  }
  QrSymbol symbol;
  symbol.size = code->width;
  // libqrencode keeps one byte per module, row by row, the order QrSymbol::Dark expects, so index
  // i needs no conversion.
  symbol.dark.resize(static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width));
  for (std::size_t i = 0; i < symbol.dark.size(); ++i) {
    symbol.dark[i] = (code->data[i] & 1) != 0;  // the other bits say what the module is for
  }
  return symbol;
}

}  // namespace tavio
