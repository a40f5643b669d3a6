/*
 * Builds the made-up unit records that the report tests print: one programmed without trouble and
 * one that stopped early. Both start at the same fixed instant, so the times expected in the PDF
 * can be worked out by hand. The good unit gets its signal figures from a list of levels turned
 * into timed readings, while the failed one leaves signal, backup and read-back at their defaults.
 * Tests may change the returned copy before writing it.
 */
#pragma once

// Made-up units as the station records them, for the paper output's tests.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "operations/StatusReplies.h"
#include "station/UnitRecord.h"

namespace tavio::test {

// 2026-03-01T08:30:00Z: 09:30 in Italy.
inline constexpr std::chrono::system_clock::time_point kStationMorning{
    std::chrono::seconds(1772353800)};

// A measurement: one pass every two seconds with these "+CSQ:" values (99: no level).
inline SignalFigures Measured(const std::vector<int>& rssis) {
  std::vector<StatusReading> readings;
  // The first reading comes 40 seconds after the start and each next one 2 seconds later, so seven
  // levels run from 40 to 52.
  int second = 40;
  for (const int rssi : rssis) {
    StatusReading reading;
    reading.time = kStationMorning + std::chrono::seconds(second);
    reading.input = L"ALTO";
    reading.output = L"ASSENTE";
    reading.operatorName = L"Rete Uno";
    reading.rssi = rssi;
    reading.ber = 99;
    reading.dbm = SignalDbm(rssi);
    readings.push_back(reading);
    second += 2;
  }
  return FiguresOf(std::move(readings));
}

inline UnitRecord OkUnit(std::wstring pod = L"IT001E00012345",
                         std::wstring sim = L"+393331234567") {
  UnitRecord unit;
  unit.started = kStationMorning;
  unit.ended = kStationMorning + std::chrono::seconds(83);
  unit.port = L"/dev/ttyUSB1";
  unit.row = 7;
  // Set before the sent and changed lists below, which copy the code from the record; the
  // parameter has been moved from by then.
  unit.podCode = std::move(pod);
  unit.simNumber = std::move(sim);
  unit.firmwareVersion = L"Tavio firmware 2.14";
  unit.backupFile = "/home/tecnico/Documenti/Tavio/Copie/IT001E99999999 2026-03-01 09-30-05.txt";
  // The second note has an empty value so that a test can see its column left out.
  unit.notes = {{L"note", L"cabina nord, armadio 2"}, {L"vuota", L""}};
  unit.sent = {{"codice POD", L"", unit.podCode},
               {"numeri", L"", L"+393331111111,+393332222222"},
               {"comando distacco", L"", L"DISTACCO ORA"}};
  unit.changed = {{"codice POD", L"IT001E99999999", unit.podCode},
                  {"comando distacco", L"STACCA", L"DISTACCO ORA"}};
  unit.readBack = L"OK";
  // Levels 9, 11, 13, 15, 17, 12: CSQ 9 / 12,8 / 17, dBm -95 / -87,3 / -79.
  unit.signal = Measured({9, 11, 13, 99, 15, 17, 12});
  unit.stationOperator = L"mrossi";
  unit.ok = true;
  unit.verdict = L"OK";
  return unit;
}

inline UnitRecord FailedUnit(std::wstring pod = L"IT001E00054321",
                             std::wstring sim = L"+393337654321") {
  UnitRecord unit;
  unit.started = kStationMorning;
  unit.ended = kStationMorning + std::chrono::seconds(12);
  unit.port = L"COM4";
  unit.row = 9;
  unit.podCode = std::move(pod);
  unit.simNumber = std::move(sim);
  unit.firmwareVersion = L"Tavio firmware 2.13";
  unit.stationOperator = L"mrossi";
  unit.ok = false;
  unit.verdict = L"Invio configurazione: il dispositivo non risponde";
  return unit;
}

}  // namespace tavio::test
