/*
 * Carries unit records across the module boundary as one text and rebuilds them on the other side.
 * Records become a flat run of length-prefixed fields without names or tags, so the order of the
 * calls is the format, and each Write function has a Read function that must match it step by
 * step. FieldReader remembers the first fault, which lets the Read functions run on without
 * checks; ParseUnitRecordsText looks once at the end and gives either the whole list or nothing.
 */
#include "report/PaperRequest.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "config/ConfigFields.h"

namespace tavio {
namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Each field is "<length>:<bytes>," so that a text needs no escaping and a
// text cut short shows.
class FieldWriter {
 public:
  // The length counts bytes, not characters: "abc" becomes "3:abc," and an empty text "0:,".
  // Colons and commas inside the text do no harm, since the reader goes by the length.
  void Text(std::string_view text) {
    out_ += std::to_string(text.size());
    out_ += ':';
    out_ += text;
    out_ += ',';
  }
  void Wide(std::wstring_view text) { Text(WideToUtf8(text)); }
  void Number(long long number) { Text(std::to_string(number)); }
  void Flag(bool flag) { Text(flag ? "1" : "0"); }
  // A double's bits, so that a mean comes back to its last bit.
  void Real(double value) { Text(std::to_string(std::bit_cast<std::uint64_t>(value))); }
  void Path(const std::filesystem::path& path) { Text(PathToUtf8(path)); }
  // The clock's raw ticks, with no unit in the text: writer and reader must be built with the same
  // system_clock period.
  void Time(TimePoint time) { Number(time.time_since_epoch().count()); }
  // A flag, then the number only if there is one: 7 becomes "1:1,1:7," and no value "1:0,".
  void OptionalInt(const std::optional<int>& number) {
    Flag(number.has_value());
    if (number) {
      Number(*number);
    }
  }
  void OptionalReal(const std::optional<double>& value) {
    Flag(value.has_value());
    if (value) {
      Real(*value);
    }
  }
  // Moves the text out, so it is the writer's last call.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads what FieldWriter wrote, field by field; a field out of place marks
// the whole text as broken and every read after it gives nothing.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}

  bool Whole() const { return !broken_ && rest_.empty(); }
  bool Broken() const { return broken_; }

  // Gives a view into the original text, which must outlive it. For "3:abc," the digits end at 1,
  // so start is 2; the text is 6 bytes long, 3 is less than 6 - 2, and byte 5 is the comma. The
  // field is "abc" and nothing remains.
  std::string_view Text() {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), length);
    const std::size_t start = static_cast<std::size_t>(end - rest_.data()) + 1;
    // The order matters: each test makes the next index valid. The length is compared with what is
    // left, not added to start first, so a huge length cannot overflow and pass. The strict
    // comparison leaves room for the comma.
    if (error != std::errc{} || start > rest_.size() || rest_[start - 1] != ':' ||
        length >= rest_.size() - start || rest_[start + length] != ',') {
      return Break();
    }
    const std::string_view text = rest_.substr(start, length);
    rest_.remove_prefix(start + length + 1);
    return text;
  }
  std::wstring Wide() { return Utf8ToWide(Text()); }
  long long Number() { return Whole<long long>(Text()); }
  // Read wide and then checked, so a number too large for int breaks the text and does not wrap
  // into another value.
  int Int() {
    const long long number = Number();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
      Break();
      return 0;
    }
    return static_cast<int>(number);
  }
  // After a fault Text gives an empty view, which lands here as false, so the optional readers
  // give no value.
  bool Flag() {
    const std::string_view flag = Text();
    if (flag != "0" && flag != "1") {
      Break();
    }
    return flag == "1";
  }
  // Takes the bit pattern back from its decimal form: 1.0 travels as 4607182418800017408.
  double Real() { return std::bit_cast<double>(Whole<std::uint64_t>(Text())); }
  std::filesystem::path Path() { return PathFromUtf8(Text()); }
  TimePoint Time() { return TimePoint(TimePoint::duration(Number())); }
  std::optional<int> OptionalInt() { return Flag() ? std::optional<int>(Int()) : std::nullopt; }
  std::optional<double> OptionalReal() {
    return Flag() ? std::optional<double>(Real()) : std::nullopt;
  }
  // A field's key as this build's own configuration table holds it, so that
  // the view outlives the text.
  std::string_view Key() {
    // An unknown key breaks the whole text: there is no entry in the table whose view could be
    // returned for it.
    const std::string_view key = Text();
    for (const ConfigField& field : kConfigFields) {
      std::string_view known = field.key;
      known.remove_suffix(2);  // " ="
      if (known == key) {
        return known;
      }
    }
    return Break();
  }

 private:
  // Emptying the rest makes later reads fail at their first test, so one fault is enough to stop
  // the parse from picking up again in the wrong place.
  std::string_view Break() {
    broken_ = true;
    rest_ = {};
    return {};
  }
  template <typename Integer>
  Integer Whole(std::string_view text) {
    Integer number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole field must be the number: "12a" stops early, an empty field has no digits, and a
    // value beyond the type's range is an error. All three break the text.
    if (error != std::errc{} || end != text.data() + text.size()) {
      Break();
      return {};
    }
    return number;
  }

  std::string_view rest_;
  bool broken_ = false;
};

// A list: its length, then each item.
template <typename Item, typename WriteItem>
void WriteList(FieldWriter& out, std::span<const Item> items, WriteItem writeItem) {
  // The count goes first, so an empty list is the single field "1:0,".
  out.Number(static_cast<long long>(items.size()));
  for (const Item& item : items) {
    writeItem(out, item);
  }
}

template <typename ReadItem>
auto ReadList(FieldReader& in, ReadItem readItem) {
  std::vector<decltype(readItem(in))> items;
  // The count comes from the text and is not used to reserve memory. A count larger than the items
  // present ends at the first broken read; the half-read item is dropped with the rest by
  // ParseUnitRecordsText.
  for (long long count = in.Number(); count > 0 && !in.Broken(); --count) {
    items.push_back(readItem(in));
  }
  return items;
}

void WriteDifference(FieldWriter& out, const FieldDifference& difference) {
  out.Text(difference.key);
  out.Wide(difference.left);
  out.Wide(difference.right);
}

FieldDifference ReadDifference(FieldReader& in) {
  FieldDifference difference;
  difference.key = in.Key();
  difference.left = in.Wide();
  difference.right = in.Wide();
  return difference;
}

void WriteReading(FieldWriter& out, const StatusReading& reading) {
  out.Time(reading.time);
  out.Wide(reading.input);
  out.Wide(reading.output);
  out.Wide(reading.operatorName);
  out.OptionalInt(reading.rssi);
  out.OptionalInt(reading.ber);
  out.OptionalInt(reading.dbm);
}

// Takes the fields in the order WriteReading puts them. Swapping two of the same kind would still
// parse, but with the values exchanged.
StatusReading ReadReading(FieldReader& in) {
  StatusReading reading;
  reading.time = in.Time();
  reading.input = in.Wide();
  reading.output = in.Wide();
  reading.operatorName = in.Wide();
  reading.rssi = in.OptionalInt();
  reading.ber = in.OptionalInt();
  reading.dbm = in.OptionalInt();
  return reading;
}

void WriteSignal(FieldWriter& out, const SignalFigures& signal) {
  WriteList<StatusReading>(out, signal.readings, WriteReading);
  out.Wide(signal.operatorName);
  out.Wide(signal.input);
  out.Wide(signal.output);
  out.OptionalInt(signal.csqMin);
  out.OptionalReal(signal.csqMean);
  out.OptionalInt(signal.csqMax);
  out.OptionalInt(signal.dbmMin);
  out.OptionalReal(signal.dbmMean);
  out.OptionalInt(signal.dbmMax);
}

SignalFigures ReadSignal(FieldReader& in) {
  SignalFigures signal;
  signal.readings = ReadList(in, ReadReading);
  signal.operatorName = in.Wide();
  signal.input = in.Wide();
  signal.output = in.Wide();
  signal.csqMin = in.OptionalInt();
  signal.csqMean = in.OptionalReal();
  signal.csqMax = in.OptionalInt();
  signal.dbmMin = in.OptionalInt();
  signal.dbmMean = in.OptionalReal();
  signal.dbmMax = in.OptionalInt();
  return signal;
}

// A field added, removed or moved here needs the same change in ReadUnit, and a new name for the
// module's export, so that a program and a module with different layouts do not meet.
void WriteUnit(FieldWriter& out, const UnitRecord& unit) {
  out.Time(unit.started);
  out.Time(unit.ended);
  out.Wide(unit.port);
  out.Number(unit.row);
  out.Wide(unit.podCode);
  out.Wide(unit.simNumber);
  out.Wide(unit.firmwareVersion);
  out.Path(unit.backupFile);
  WriteList<FieldDifference>(out, unit.sent, WriteDifference);
  WriteList<FieldDifference>(out, unit.changed, WriteDifference);
  out.Wide(unit.readBack);
  out.Flag(unit.signal.has_value());
  if (unit.signal) {
    WriteSignal(out, *unit.signal);
  }
  out.Wide(unit.stationOperator);
  out.Flag(unit.ok);
  out.Wide(unit.verdict);
  WriteList<UnitsFileCell>(out, unit.notes, [](FieldWriter& field, const UnitsFileCell& note) {
    field.Wide(note.column);
    field.Wide(note.value);
  });
}

UnitRecord ReadUnit(FieldReader& in) {
  UnitRecord unit;
  unit.started = in.Time();
  unit.ended = in.Time();
  unit.port = in.Wide();
  unit.row = in.Int();
  unit.podCode = in.Wide();
  unit.simNumber = in.Wide();
  unit.firmwareVersion = in.Wide();
  unit.backupFile = in.Path();
  unit.sent = ReadList(in, ReadDifference);
  unit.changed = ReadList(in, ReadDifference);
  unit.readBack = in.Wide();
  // The signal's fields are in the text only when the flag is 1; reading them regardless would
  // consume the operator and what follows.
  if (in.Flag()) {
    unit.signal = ReadSignal(in);
  }
  unit.stationOperator = in.Wide();
  unit.ok = in.Flag();
  unit.verdict = in.Wide();
  unit.notes = ReadList(in, [](FieldReader& field) {
    UnitsFileCell note;
    note.column = field.Wide();
    note.value = field.Wide();
    return note;
  });
  return unit;
}

}  // namespace

std::string UnitRecordsText(std::span<const UnitRecord> units) {
  FieldWriter out;
  WriteList(out, units, WriteUnit);
  return out.Take();
}

// Whole refuses both a broken text and one with bytes left after the last unit. An empty list is a
// valid result, distinct from nullopt.
std::optional<std::vector<UnitRecord>> ParseUnitRecordsText(std::string_view text) {
  FieldReader in(text);
  std::vector<UnitRecord> units = ReadList(in, ReadUnit);
  if (!in.Whole()) {
    return std::nullopt;
  }
  return units;
}

// Outside Windows the path's bytes pass unchanged, on the understanding that file names there are
// UTF-8.
std::string PathToUtf8(const std::filesystem::path& path) {
#ifdef _WIN32
  return WideToUtf8(path.native());
#else
  return path.native();
#endif
}

}  // namespace tavio
