// The outbox of the registry's pending writes: what a station keeps while
// the registry cannot be reached comes back whole, in order, once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "registry/RegistryOutbox.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

// A unit's end whose texts hold what the format must escape.
PendingFinish HostileFinish() {
  PendingFinish finish;
  // The tab in the POD code is also the character that separates fields in a line, and the
  // backslash in the machine name is the one that opens an escape. Written raw, either would shift
  // or garble the fields after it.
  finish.claim = {42, L"IT001E\t0001", L"+393330000001", {L"PC\\UFFICIO", L"/dev/pts/4"}};
  UnitRecord& record = finish.record;
  // The damaged case TimePastTheClock looks for this number as text in the written line, so the
  // two must be changed together.
  record.started = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797282903000));
  record.ended = record.started + std::chrono::seconds(95);
  record.port = L"COM3";
  record.row = 7;
  record.podCode = L"IT001E\t0001";
  record.simNumber = L"+393330000001";
  // The line break falls inside a field. Left unescaped it would end the line early and make two
  // broken lines of one write.
  record.firmwareVersion = L"TAVIO 01.11\r\n";
  record.backupFile = PathFromUtf8("copie/Tavio è qui\\copia.txt");
  // The number holds a backslash followed by the letter n, not a line break. It comes back right
  // only if the writer escapes the backslash itself and the reader undoes the escapes exactly
  // once.
  record.sent = {{"codice POD", L"", L"IT001E\t0001"}, {"numeri", L"", L"+39333\\n1"}};
  record.changed = {{"numeri", L"+39111", L"+39333\\n1"}};
  record.readBack = L"OK";
  StatusReading first;
  first.time = record.started + std::chrono::seconds(40);
  first.input = L"ALTO";
  first.output = L"PRESENTE";
  first.operatorName = L"I TIM\n";
  first.rssi = 18;
  first.ber = 0;
  first.dbm = -77;
  // The second reading differs from the first only in its rssi and in having no dbm, so the
  // figures are made from one reading with that value and one without it.
  StatusReading second = first;
  second.rssi = 99;
  second.dbm.reset();
  record.signal = FiguresOf({first, second});
  record.stationOperator = L"m.rossi";
  record.notes = {{L"note", L"scala B;\tpiano 2"}};
  record.ok = true;
  record.verdict = L"OK";
  return finish;
}

// Compares field by field, so a failure names the field that was lost. An ASSERT in here leaves
// only this helper and the calling test goes on. Both records need at least one entry in changed,
// because its first entry is read once the sizes are found equal.
void ExpectSame(const PendingFinish& a, const PendingFinish& b) {
  EXPECT_EQ(a.claim.assignment, b.claim.assignment);
  EXPECT_EQ(a.claim.podCode, b.claim.podCode);
  EXPECT_EQ(a.claim.simNumber, b.claim.simNumber);
  EXPECT_EQ(a.claim.bench.machine, b.claim.bench.machine);
  EXPECT_EQ(a.claim.bench.port, b.claim.bench.port);
  const UnitRecord& x = a.record;
  const UnitRecord& y = b.record;
  EXPECT_EQ(x.started, y.started);
  EXPECT_EQ(x.ended, y.ended);
  EXPECT_EQ(x.port, y.port);
  EXPECT_EQ(x.row, y.row);
  EXPECT_EQ(x.podCode, y.podCode);
  EXPECT_EQ(x.simNumber, y.simNumber);
  EXPECT_EQ(x.firmwareVersion, y.firmwareVersion);
  EXPECT_EQ(x.backupFile, y.backupFile);
  // The sizes must agree before the loop, which uses the index of one list on the other and would
  // otherwise read past the end of a shorter one.
  ASSERT_EQ(x.sent.size(), y.sent.size());
  for (std::size_t i = 0; i < x.sent.size(); ++i) {
    EXPECT_EQ(x.sent[i].key, y.sent[i].key);
    EXPECT_EQ(x.sent[i].right, y.sent[i].right);
  }
  ASSERT_EQ(x.changed.size(), y.changed.size());
  EXPECT_EQ(x.changed[0].left, y.changed[0].left);
  EXPECT_EQ(x.readBack, y.readBack);
  // Once both sides are known to have figures or both to lack them, testing one side is enough
  // before dereferencing the two.
  ASSERT_EQ(x.signal.has_value(), y.signal.has_value());
  if (x.signal) {
    EXPECT_EQ(x.signal->readings, y.signal->readings);
    EXPECT_EQ(x.signal->csqMean, y.signal->csqMean);
    EXPECT_EQ(x.signal->operatorName, y.signal->operatorName);
  }
  EXPECT_EQ(x.stationOperator, y.stationOperator);
  EXPECT_EQ(x.notes, y.notes);
  EXPECT_EQ(x.ok, y.ok);
  EXPECT_EQ(x.verdict, y.verdict);
}

// The round trip: one write goes through OutboxLine to text and through ReadOutbox back to a
// value, with its id beside it.
TEST(RegistryOutboxTest, AUnitsEndComesBackWholeWhateverItsTextsHold) {
  const PendingFinish finish = HostileFinish();
  const std::string line = OutboxLine({7, finish});
  // The one line break allowed is the one that ends the line. Those in the firmware version and in
  // the operator's name must have been escaped.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one line a write";
  const OutboxRead read = ReadOutbox(line);
  EXPECT_EQ(read.unreadable, 0u);
  ASSERT_EQ(read.pending.size(), 1u);
  EXPECT_EQ(read.pending[0].id, 7u);
  // std::get throws if the line came back as another kind of write, so this also checks the kind.
  ExpectSame(std::get<PendingFinish>(read.pending[0].what), finish);
}

// A missing measurement must not come back as figures of zero. ExpectSame compares whether the
// signal is there before it looks at the figures.
TEST(RegistryOutboxTest, AnUnmeasuredUnitStaysUnmeasured) {
  PendingFinish finish = HostileFinish();
  finish.record.signal.reset();
  finish.record.ok = false;
  finish.record.verdict = L"Invio configurazione: nessuna risposta dal Tavio";
  const OutboxRead read = ReadOutbox(OutboxLine({3, finish}));
  ASSERT_EQ(read.pending.size(), 1u);
  ExpectSame(std::get<PendingFinish>(read.pending[0].what), finish);
}

TEST(RegistryOutboxTest, KeepsTheOrderAndDropsWhatWasWritten) {
  TempDir folder("tavio-outbox");
  // The test does not create "sub", so the first Keep can succeed only if the folder is made on
  // the way.
  RegistryOutbox outbox(folder.Path() / "sub" / "registro.sqlite.in-attesa.txt");
  PendingFinish first = HostileFinish();
  PendingFinish second = HostileFinish();
  // The two finishes are otherwise equal, so the assignment, 42 or 43, is what tells them apart
  // when the order is checked.
  second.claim.assignment = 43;
  ASSERT_TRUE(outbox.Keep(first));
  // A release between two finishes shows that the order holds across kinds of write, not just
  // within one.
  ASSERT_TRUE(outbox.Keep(PendingRelease{L"+393330000009", L"riga cambiata", L"m.rossi"}));
  ASSERT_TRUE(outbox.Keep(second));
  OutboxRead read = outbox.Pending();
  ASSERT_EQ(read.pending.size(), 3u);
  EXPECT_EQ(std::get<PendingFinish>(read.pending[0].what).claim.assignment, 42);
  EXPECT_EQ(std::get<PendingRelease>(read.pending[1].what).reason, L"riga cambiata");
  EXPECT_EQ(std::get<PendingFinish>(read.pending[2].what).claim.assignment, 43);
  EXPECT_NE(read.pending[0].id, read.pending[2].id);

  // The middle write is marked before the first one. Marking goes by id, not by position, and what
  // is left is the last write, assignment 43.
  ASSERT_TRUE(outbox.MarkWritten(read.pending[1].id));
  ASSERT_TRUE(outbox.MarkWritten(read.pending[0].id));
  read = outbox.Pending();
  ASSERT_EQ(read.pending.size(), 1u);
  EXPECT_EQ(std::get<PendingFinish>(read.pending[0].what).claim.assignment, 43);
}

// A crash in the middle of a line: that line is lost as a whole (it was
// never written), and the next one written after it is whole.
TEST(RegistryOutboxTest, ALineCutShortIsNoWriteAndTheNextOneStaysWhole) {
  TempDir folder("tavio-outbox");
  const fs::path file = folder.Path() / "in-attesa.txt";
  // The line carries its own line break at the end, so the half copied after it below has none and
  // ends the file the way an interrupted write would.
  const std::string whole = OutboxLine({5, HostileFinish()});
  {
    std::ofstream out(file, std::ios::binary);
    // The stream lives in a block of its own, so that its bytes are flushed and the file closed
    // before the outbox reads it.
    out << whole << whole.substr(0, whole.size() / 2);
  }
  RegistryOutbox outbox(file);
  EXPECT_EQ(outbox.Pending().pending.size(), 1u);
  EXPECT_EQ(outbox.Pending().unreadable, 1u);
  // The file now ends in the middle of a line. If the release were simply appended there, it would
  // join the cut half and be lost with it: one write pending instead of two.
  ASSERT_TRUE(outbox.Keep(PendingRelease{L"+393330000009", L"tolto", L"m.rossi"}));
  const OutboxRead read = outbox.Pending();
  EXPECT_EQ(read.unreadable, 1u);
  ASSERT_EQ(read.pending.size(), 2u);
  EXPECT_EQ(std::get<PendingRelease>(read.pending[1].what).reason, L"tolto");
}

// A line that must be refused, with its own line break included, since the test puts a good line
// directly after it.
struct DamagedCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::string line;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// DamagedCase. Failures then show the name instead of the raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* out) {
  *out << c.name;
}

// Ends a payload as a real line ends: a tab, the payload's length in bytes, a line break. The
// payload of FieldMissing is 16 bytes long, so its line ends in a tab and 16. With the count
// right, a case is refused for its own damage and not for its length.
std::string Framed(const std::string& payload) {
  return payload + "\t" + std::to_string(payload.size()) + "\n";
}

class RegistryOutboxDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(RegistryOutboxDamagedTest, IsUnreadableAndHidesNoOtherLine) {
  const std::string good = OutboxLine({9, PendingRelease{L"+393330000009", L"tolto", L"io"}});
  // The damaged line comes first, so a reader that stopped at the first bad line, or lost its
  // place there, would miss the good one.
  const OutboxRead read = ReadOutbox(GetParam().line + good);
  EXPECT_EQ(read.unreadable, 1u);
  ASSERT_EQ(read.pending.size(), 1u);
  EXPECT_EQ(read.pending[0].id, 9u);
}

// The first two cases write their own ending. WrongByteCount claims 99 for a payload of 19 bytes,
// and NoByteCount has "io" where the count belongs. The others are framed correctly and break one
// rule each inside the payload.
INSTANTIATE_TEST_SUITE_P(
    Lines, RegistryOutboxDamagedTest,
    ::testing::Values(DamagedCase{"WrongByteCount", "R\t1\t+39333\ttolto\tio\t99\n"},
                      DamagedCase{"NoByteCount", "R\t1\t+39333\ttolto\tio\n"},
                      DamagedCase{"UnknownKind", Framed("X\t1\t+39333\ttolto\tio")},
                      DamagedCase{"IdNotANumber", Framed("R\tuno\t+39333\ttolto\tio")},
                      DamagedCase{"IdZero", Framed("R\t0\t+39333\ttolto\tio")},
                      DamagedCase{"FieldMissing", Framed("R\t1\t+39333\ttolto")},
                      DamagedCase{"FieldTooMany", Framed("R\t1\t+39333\ttolto\tio\tdi troppo")},
                      DamagedCase{"BadEscape", Framed("R\t1\t+39333\tto\\xlto\tio")},
                      DamagedCase{"TimePastTheClock",
                                  [] {
                                    const std::string line = OutboxLine({1, HostileFinish()});
                                    // Cuts at the last tab, which takes off the byte count and the
                                    // line break and leaves the bare payload.
                                    std::string payload = line.substr(0, line.rfind('\t'));
                                    const std::string started = "\t1797282903000\t";
                                    // The largest 64-bit number is still a valid integer, so
                                    // parsing the digits does not catch it. Counted in
                                    // milliseconds it overflows a clock that ticks more finely.
                                    // The tabs around the number keep the search to a complete
                                    // field.
                                    payload.replace(payload.find(started), started.size(),
                                                    "\t9223372036854775807\t");
                                    // The new number has 19 digits instead of 13, so the byte
                                    // count must be made anew.
                                    return Framed(payload);
                                  }()},
                      DamagedCase{"UnknownConfigKey",
                                  [] {
                                    PendingFinish finish = HostileFinish();
                                    // With nothing sent, the count of the fields sent is 0 and
                                    // stands right before the count of the changes, 1. That is the
                                    // text searched for below.
                                    finish.record.sent.clear();
                                    std::string line = OutboxLine({1, finish});
                                    // The count of the fields sent, 0, becomes 1 with a key no
                                    // configuration has.
                                    const std::string from = "\t0\t1\tnumeri\t";
                                    const std::size_t at = line.find(from);
                                    std::string payload = line.substr(0, line.rfind('\t'));
                                    // The position was found in the line but holds for the payload
                                    // too, since the payload is the beginning of that line. Three
                                    // fields follow the new count of 1, a key and two values, so
                                    // only the key is wrong.
                                    payload.replace(at, from.size(),
                                                    "\t1\tchiave ignota\ta\tb\t1\tnumeri\t");
                                    return Framed(payload);
                                  }()}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// A single-unit operation's records come back whole, whatever their texts hold.
TEST(RegistryOutboxRecords, AnOperationItsConfigurationAndItsCopyComeBackWhole) {
  // The time ends in 123 milliseconds, so a format that kept only seconds would be caught.
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798761600123));
  const std::wstring awkward = L"tab\there\\back\r\nnew line; «ò»";
  const PendingOperation operation{
      {at, L"COM3", L"IT001E00000001", L"+393331234567", L"Invio dati configurazione", awkward,
       L"IT001E00000001_copia.txt"},
      L"PC-LAB"};
  const PendingConfiguration sent{
      {at, {L"PC-LAB", L"COM3"}, L"IT001E00000001", L"+393331234567", awkward}};
  const PendingCopy copy{
      {at, {L"PC-LAB", L"COM3"}, L"IT001E00000001", L"+393331234567", L"copia.txt", awkward}};
  // Here the SIM number is empty while the text is absent. The two must stay different when read
  // back.
  const PendingCopy unreadCopy{
      {at, {L"PC-LAB", L"COM3"}, L"IT001E00000001", L"", L"copia.txt", std::nullopt}};
  std::string bytes;
  std::uint64_t id = 0;
  for (const PendingWhat& what :
       {PendingWhat(operation), PendingWhat(sent), PendingWhat(copy), PendingWhat(unreadCopy)}) {
    // The id is raised before use, so the ids run from 1 to 4. An id of 0 would be refused on
    // reading.
    bytes += OutboxLine({++id, what});
  }
  const OutboxRead read = ReadOutbox(bytes);
  EXPECT_EQ(read.unreadable, 0u);
  ASSERT_EQ(read.pending.size(), 4u);
  const auto& o = std::get<PendingOperation>(read.pending[0].what);
  EXPECT_EQ(o.entry.time, at);
  EXPECT_EQ(o.entry.outcome, awkward);
  EXPECT_EQ(o.entry.backupFile, L"IT001E00000001_copia.txt");
  EXPECT_EQ(o.machine, L"PC-LAB");
  const auto& c = std::get<PendingConfiguration>(read.pending[1].what);
  EXPECT_EQ(c.sent.text, awkward);
  EXPECT_EQ(c.sent.bench.port, L"COM3");
  const auto& k = std::get<PendingCopy>(read.pending[2].what);
  EXPECT_EQ(k.copy.text, awkward);
  EXPECT_EQ(k.copy.fileName, L"copia.txt");
  const auto& unread = std::get<PendingCopy>(read.pending[3].what);
  // Absent, not an empty text.
  EXPECT_EQ(unread.copy.text, std::nullopt);
  EXPECT_EQ(unread.copy.simNumber, L"");
}

}  // namespace
}  // namespace tavio::test
