#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

namespace tavio {

// Watches how long the user-interface thread goes without handling events: a
// 10 ms timer notes the longest gap between two of its ticks. The benchmark
// turns it on with TAVIO_STALL_PROBE=FILE; the tests use it directly.
class StallProbe final : public QObject {
 public:
  StallProbe();

  // Forgets what was seen so far and starts again from now.
  void Restart();
  // The longest gap between two ticks (or since the last one) so far.
  std::chrono::milliseconds Longest() const;

  // A probe when TAVIO_STALL_PROBE names a report file, else null.
  static std::unique_ptr<StallProbe> FromEnvironment(std::filesystem::path& reportFile);
  // Writes "longest-stall-ms N" to `file`.
  bool WriteReport(const std::filesystem::path& file) const;

 private:
  void Tick();

  QTimer timer_;
  QElapsedTimer sinceTick_;
  qint64 longestMs_ = 0;
};

}  // namespace tavio
