// The test-mode chart on its own: what it keeps, where its line breaks, the
// changes it marks, and that it paints at the dialog's size for any history.

#include <QImage>
#include <QtTest>
#include <chrono>
#include <cstdlib>

#include "app/DialogUnits.h"
#include "app/SignalChart.h"

using namespace tavio;

namespace {

StatusReading Reading(int second, std::optional<int> dbm, const wchar_t* input = L"ALTO",
                      const wchar_t* output = L"ASSENTE") {
  const std::chrono::system_clock::time_point time{std::chrono::seconds(1772353800 + 2 * second)};
  std::optional<int> rssi = dbm ? std::optional<int>((*dbm + 113) / 2) : 99;
  return StatusReading{time, input, output, L"Rete Demo", rssi, 0, dbm};
}

}  // namespace

class SignalChartTest : public QObject {
  Q_OBJECT

 private slots:
  void keepsTheLastSixHundredReadings() {
    SignalChart chart;
    for (int i = 0; i < 650; ++i) {
      chart.AddReading(Reading(i, -77));
    }
    QCOMPARE(chart.Points().size(), SignalChart::kCapacity);
    QCOMPARE(chart.Points().front().reading.time, Reading(50, -77).time);
    QCOMPARE(chart.Points().back().reading.time, Reading(649, -77).time);
    // The oldest kept reading started no run of its own: one unbroken line.
    QCOMPARE(chart.Pieces().size(), std::size_t{1});
  }

  void breaksItsLineAtGapsAndRunsAndMarksChanges() {
    SignalChart chart;
    chart.StartRun();
    chart.AddReading(Reading(0, -77));
    chart.AddReading(Reading(1, -75));
    chart.AddReading(Reading(2, std::nullopt));  // a gap
    chart.AddReading(Reading(3, -93, L"BASSO"));
    chart.AddReading(Reading(4, -95, L"BASSO"));
    chart.StartRun();  // stopped, relay switched, started again
    chart.AddReading(Reading(40, -97, L"BASSO", L"PRESENTE"));
    chart.AddReading(Reading(41, -99, L"N/A", L"N/A"));

    const std::vector<SignalChart::Piece> pieces = chart.Pieces();
    QCOMPARE(pieces.size(), std::size_t{3});
    QCOMPARE(pieces[0].first, std::size_t{0});
    QCOMPARE(pieces[0].last, std::size_t{1});
    QCOMPARE(pieces[1].first, std::size_t{3});
    QCOMPARE(pieces[1].last, std::size_t{4});
    QCOMPARE(pieces[2].first, std::size_t{5});
    QCOMPARE(pieces[2].last, std::size_t{6});

    const std::vector<SignalChart::Change> changes = chart.Changes();
    QCOMPARE(changes.size(), std::size_t{4});
    QCOMPARE(changes[0].index, std::size_t{3});
    QVERIFY(changes[0].input);
    QCOMPARE(changes[1].index, std::size_t{5});
    QVERIFY(!changes[1].input);
    QCOMPARE(changes[2].index, std::size_t{6});
    QVERIFY(changes[2].input);
    QCOMPARE(changes[3].index, std::size_t{6});
    QVERIFY(!changes[3].input);
  }

  void paintsAnyHistoryAtTheDialogsSize() {
    SignalChart chart;
    const DialogUnits units(chart.font());
    chart.resize(units.Size(236, 124));
    QVERIFY(!chart.grab().isNull());  // no readings yet
    chart.AddReading(Reading(0, std::nullopt));
    QVERIFY(!chart.grab().isNull());  // only a gap
    chart.AddReading(Reading(1, -113));
    QVERIFY(!chart.grab().isNull());  // a lone point at the bottom
    for (int i = 2; i < 700; ++i) {
      chart.AddReading(Reading(i * 5,
                               i % 17 == 0 ? std::nullopt : std::optional<int>(-113 + 2 * (i % 32)),
                               i % 100 < 50 ? L"ALTO" : L"BASSO"));
    }
    const QImage image = chart.grab().toImage();
    QCOMPARE(image.size(), chart.size() * chart.devicePixelRatio());
    // Shaded: the top band's green and the bottom band's red are both there.
    // Near, not equal: rasterisation may round a channel differently.
    const auto near = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
             std::abs(a.blue() - b.blue()) <= 8;
    };
    bool green = false;
    bool red = false;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); x += 4) {
        const QColor c = image.pixelColor(x, y);
        green = green || near(c, QColor(0xBF, 0xE6, 0xBE));
        red = red || near(c, QColor(0xF4, 0xC7, 0xC3));
      }
    }
    QVERIFY(green);
    QVERIFY(red);
  }
};

QTEST_MAIN(SignalChartTest)
#include "SignalChartTest.moc"
