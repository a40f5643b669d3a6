#pragma once

#include <memory>
#include <string>

#include "link/Link.h"

namespace tavio {

class SerialPort;

// The link over a real serial port: 115200 baud, 8N1, no flow control.
class SerialLink final : public Link {
 public:
  SerialLink();
  ~SerialLink() override;

  int OpenCOM(std::uint8_t port, std::uint32_t baud) override;
  // Opens a device node directly (tavio-cli --device). Non-zero when open.
  int OpenDevice(const std::string& path, std::uint32_t baud = 115200);
  void CloseCOM() override;

  int InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected) override;
  int LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) override;
  int InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                std::string_view expected, std::string_view text) override;
  int InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected, std::span<const std::uint8_t> data) override;

  std::string LastError() const override;

 private:
  std::unique_ptr<SerialPort> port_;
  std::string devicePath_;
  std::uint32_t baud_ = 115200;
  std::string lastError_;
};

}  // namespace tavio
