#pragma once

#include <QWidget>
#include <cstddef>
#include <deque>
#include <vector>

#include "operations/StatusCsv.h"

namespace tavio {

// The signal level of the test-mode readings against time: the level bands of
// the signal text (no mark up to five marks) shaded and labelled, a line
// broken where a reading gave no level, the latest value marked, and the
// changes of the digital input and the relay output marked on the time axis.
// Sizes follow the widget's font, so the chart scales with the dialog.
class SignalChart final : public QWidget {
  Q_OBJECT

 public:
  // The readings kept: at about one every two seconds, the last twenty minutes.
  static constexpr std::size_t kCapacity = 600;

  struct Point {
    StatusReading reading;
    bool startsRun = false;  // the first reading after "Avvio lettura"
  };
  // The digital input or the relay output differs from the reading before.
  struct Change {
    std::size_t index;
    bool input;  // else the relay output
  };
  // Consecutive readings with a level in one run: one unbroken piece of line.
  struct Piece {
    std::size_t first;
    std::size_t last;
  };

  explicit SignalChart(QWidget* parent = nullptr);

  void AddReading(const StatusReading& reading);
  // The next reading starts a new piece of line: the time between two runs has no readings.
  void StartRun() { nextStartsRun_ = true; }

  const std::deque<Point>& Points() const { return points_; }
  std::vector<Piece> Pieces() const;
  std::vector<Change> Changes() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::deque<Point> points_;
  bool nextStartsRun_ = true;
};

}  // namespace tavio
