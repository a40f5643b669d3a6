#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "link/Link.h"
#include "link/SerialLink.h"

namespace tavio::test {

// The real serial link, noting every command the tool sends through it (the
// bytes of the exchange buffer's command, without file bodies), so that a
// test can tell what the simulator received and in what order.
class RecordingLink final : public Link {
 public:
  int OpenCOM(std::uint8_t port, std::uint32_t baud) override;
  void CloseCOM() override;
  int InviaComando(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected) override;
  int LeggiFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout) override;
  int InviaFile(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                std::string_view expected, std::string_view text) override;
  int InviaFileBin(std::span<char> buffer, std::int32_t& length, std::int32_t timeout,
                   std::string_view expected, std::span<const std::uint8_t> data) override;
  std::string LastError() const override { return link_.LastError(); }
  void SetTrace(LinkTrace* trace) override { link_.SetTrace(trace); }
  void SetProgressCallback(ProgressCallback callback) override {
    link_.SetProgressCallback(std::move(callback));
  }

  // The commands sent so far, oldest first. The exchanges run on the desktop
  // tool's worker thread, the test looks from the window's.
  std::vector<std::string> Commands() const;
  // Whether the port is open: the last OpenCOM succeeded and no CloseCOM followed.
  bool IsOpen() const { return open_; }

 private:
  void Record(std::span<const char> buffer, std::int32_t length);

  SerialLink link_;
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::atomic<bool> open_{false};
};

}  // namespace tavio::test
