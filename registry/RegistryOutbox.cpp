/*
 * Keeps registry writes in a local text file until the registry can take them. OutboxLine turns a
 * write into one line of tab-separated fields with an id and a closing byte count, and Keep
 * appends it. WriteInto replays what Pending finds still open and appends a mark for each write
 * done; ReadOutbox pairs marks and writes by id. Fields have no names in the file, so each writer
 * here and its reader have to change together. A line that does not fit is counted as unreadable
 * and passed over.
 */
#include "registry/RegistryOutbox.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <system_error>

#include "base/CodePage.h"
#include "base/PathText.h"
#include "config/ConfigFields.h"

namespace tavio {
namespace {

// The fields of one line, written in order.
class LineWriter {
 public:
  // Tabs and line breaks inside a field are escaped, so a raw tab parts two fields and a raw
  // newline ends the line. The separator is left out while the line is still empty, so the first
  // field must not be empty; the kind letters see to that.
  void Text(std::string_view bytes) {
    line_ += line_.empty() ? "" : "\t";
    for (const char c : bytes) {
      switch (c) {
        case '\\':
          line_ += "\\\\";
          break;
        case '\t':
          line_ += "\\t";
          break;
        case '\n':
          line_ += "\\n";
          break;
        case '\r':
          line_ += "\\r";
          break;
        default:
          line_ += c;
      }
    }
  }
  void Text(std::wstring_view text) { Text(std::string_view(WideToUtf8(text))); }
  void Number(std::int64_t number) { Text(std::string_view(std::to_string(number))); }
  void Optional(const std::optional<int>& number) {
    Text(std::string_view(number ? std::to_string(*number) : std::string()));
  }
  // Times are kept in whole milliseconds since the epoch; anything finer is dropped.
  void Time(std::chrono::system_clock::time_point time) {
    Number(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
  }
  // The line with its byte count and its end.
  std::string Framed() const { return line_ + "\t" + std::to_string(line_.size()) + "\n"; }

 private:
  // Holds the escaped fields without count or newline, which Framed adds. W, tab, 7 is 3 bytes
  // long and is framed as W, tab, 7, tab, 3, newline.
  std::string line_;
};

// The fields of one line, read in order; any misfit makes the line unreadable.
class LineReader {
 public:
  // The payload is viewed, not copied, so its bytes have to outlive the reader.
  explicit LineReader(std::string_view payload) : rest_(payload) {}

  // Takes the next field and undoes its escapes. A backslash at the very end or an unknown escape
  // gives nullopt and leaves the reader where it was, so the caller has to give up the line.
  std::optional<std::string> Text() {
    if (!more_) {
      return std::nullopt;
    }
    std::string text;
    std::size_t i = 0;
    for (; i < rest_.size() && rest_[i] != '\t'; ++i) {
      if (rest_[i] != '\\') {
        text += rest_[i];
        continue;
      }
      if (++i == rest_.size()) {
        return std::nullopt;
      }
      switch (rest_[i]) {
        case '\\':
          text += '\\';
          break;
        case 't':
          text += '\t';
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        default:
          return std::nullopt;
      }
    }
    // A tab means that another field follows, even an empty one. In a line of a and a tab, rest_
    // is empty after the first field but more_ is still true, which is why AtEnd looks at more_.
    more_ = i < rest_.size();
    rest_.remove_prefix(more_ ? i + 1 : i);
    return text;
  }
  std::optional<std::wstring> Wide() {
    const std::optional<std::string> text = Text();
    return text ? std::optional<std::wstring>(Utf8ToWide(*text)) : std::nullopt;
  }
  // Accepts a number only as to_string would write it. from_chars alone would take 12x as 12 and
  // 007 as 7; comparing the text made from the result refuses both.
  std::optional<std::int64_t> Number() {
    const std::optional<std::string> text = Text();
    std::int64_t number = 0;
    if (!text || text->empty() ||
        std::from_chars(text->data(), text->data() + text->size(), number).ec != std::errc() ||
        std::to_string(number) != *text) {
      return std::nullopt;
    }
    return number;
  }
  // An absent number reads as an empty field; `ok` false when the field is neither.
  std::optional<int> Optional(bool& ok) {
    // ok is cleared on a misfit and not set to true again, so one flag can serve several calls in
    // a row. The returned number counts only while ok is still true.
    const std::optional<std::string> text = Text();
    if (!text) {
      ok = false;
      return std::nullopt;
    }
    if (text->empty()) {
      return std::nullopt;
    }
    int number = 0;
    if (std::from_chars(text->data(), text->data() + text->size(), number).ec != std::errc() ||
        std::to_string(number) != *text) {
      ok = false;
    }
    return number;
  }
  std::optional<std::chrono::system_clock::time_point> Time() {
    // A time the system clock counts (its nanoseconds end in 2262), not an overflow.
    using std::chrono::milliseconds;
    using std::chrono::system_clock;
    // Both limits stand one millisecond inside what the clock's duration can hold, so that the
    // cast back to it below stays in range.
    constexpr std::int64_t kLeastMs =
        std::chrono::duration_cast<milliseconds>(system_clock::duration::min()).count() + 1;
    constexpr std::int64_t kMostMs =
        std::chrono::duration_cast<milliseconds>(system_clock::duration::max()).count() - 1;
    const std::optional<std::int64_t> ms = Number();
    if (!ms || *ms < kLeastMs || *ms > kMostMs) {
      return std::nullopt;
    }
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(*ms)));
  }
  // A count of items that follow, each at least one field long.
  std::optional<std::size_t> Count() {
    const std::optional<std::int64_t> count = Number();
    // A list of n fields needs at least n - 1 tabs, so the bytes left plus one bound the count:
    // two tabs alone are three empty fields. A damaged, huge count is refused before a loop runs
    // on it.
    if (!count || *count < 0 || static_cast<std::size_t>(*count) > rest_.size() + 1) {
      return std::nullopt;
    }
    return static_cast<std::size_t>(*count);
  }
  bool AtEnd() const { return !more_; }

 private:
  std::string_view rest_;
  bool more_ = true;
};

// The configuration's key of `key`, whose text lives as long as the program:
// FieldDifference holds a view of it.
std::optional<std::string_view> ConfigKeyOf(std::string_view key) {
  for (const ConfigField& field : kConfigFields) {
    std::string_view own = field.key;
    // The table's keys end in a blank and an equals sign; those in the outbox are kept without
    // them.
    own.remove_suffix(2);  // " ="
    if (own == key) {
      return own;
    }
  }
  return std::nullopt;
}

// The count goes first, then three fields for each difference, so ReadFields knows where the list
// ends.
void WriteFields(LineWriter& line, const std::vector<FieldDifference>& fields) {
  line.Number(static_cast<std::int64_t>(fields.size()));
  for (const FieldDifference& field : fields) {
    line.Text(field.key);
    line.Text(field.left);
    line.Text(field.right);
  }
}

// On false, fields may already hold the entries read so far; the caller drops them with the rest
// of the line.
bool ReadFields(LineReader& line, std::vector<FieldDifference>& fields) {
  const std::optional<std::size_t> count = line.Count();
  if (!count) {
    return false;
  }
  for (std::size_t i = 0; i < *count; ++i) {
    const std::optional<std::string> key = line.Text();
    // A key that the table does not have makes the line unreadable, since there is no lasting text
    // for the view to refer to.
    const std::optional<std::string_view> own = key ? ConfigKeyOf(*key) : std::nullopt;
    std::optional<std::wstring> left = line.Wide();
    std::optional<std::wstring> right = line.Wide();
    if (!own || !left || !right) {
      return false;
    }
    fields.push_back({*own, std::move(*left), std::move(*right)});
  }
  return true;
}

// The order of these calls is the file format, and ReadFinish takes the fields in the same
// sequence.
void WriteFinish(LineWriter& line, const PendingFinish& finish) {
  const RegistryClaim& claim = finish.claim;
  line.Number(claim.assignment);
  line.Text(claim.podCode);
  line.Text(claim.simNumber);
  line.Text(claim.bench.machine);
  line.Text(claim.bench.port);
  const UnitRecord& record = finish.record;
  line.Time(record.started);
  line.Time(record.ended);
  line.Text(record.port);
  line.Number(record.row);
  line.Text(record.podCode);
  line.Text(record.simNumber);
  line.Text(record.firmwareVersion);
  line.Text(PathToWide(record.backupFile));
  WriteFields(line, record.sent);
  WriteFields(line, record.changed);
  line.Text(record.readBack);
  // A signal that is present writes its number of readings, which may be 0; an absent one writes
  // an empty field. Either way one field is used, so the reader can tell the two apart before
  // going on.
  if (record.signal) {
    // The figures come again from the readings (FiguresOf).
    line.Number(static_cast<std::int64_t>(record.signal->readings.size()));
    for (const StatusReading& reading : record.signal->readings) {
      line.Time(reading.time);
      line.Text(reading.input);
      line.Text(reading.output);
      line.Text(reading.operatorName);
      line.Optional(reading.rssi);
      line.Optional(reading.ber);
      line.Optional(reading.dbm);
    }
  } else {
    line.Text(std::string_view());
  }
  line.Text(record.stationOperator);
  line.Number(static_cast<std::int64_t>(record.notes.size()));
  for (const UnitsFileCell& note : record.notes) {
    line.Text(note.column);
    line.Text(note.value);
  }
  line.Number(record.ok ? 1 : 0);
  line.Text(record.verdict);
}

std::optional<PendingFinish> ReadFinish(LineReader& line) {
  PendingFinish finish;
  RegistryClaim& claim = finish.claim;
  UnitRecord& record = finish.record;
  const std::optional<std::int64_t> assignment = line.Number();
  std::optional<std::wstring> pod = line.Wide();
  std::optional<std::wstring> sim = line.Wide();
  std::optional<std::wstring> machine = line.Wide();
  std::optional<std::wstring> benchPort = line.Wide();
  const auto started = line.Time();
  const auto ended = line.Time();
  std::optional<std::wstring> port = line.Wide();
  const std::optional<std::int64_t> row = line.Number();
  std::optional<std::wstring> podCode = line.Wide();
  std::optional<std::wstring> simNumber = line.Wide();
  std::optional<std::wstring> firmware = line.Wide();
  std::optional<std::string> backup = line.Text();
  // The ReadFields calls stand last because they read from the line themselves: the two lists
  // follow the backup file, and || runs from left to right. The upper limit on row lets the cast
  // to int below keep its value.
  if (!assignment || !pod || !sim || !machine || !benchPort || !started || !ended || !port ||
      !row || *row < 0 || *row > INT32_MAX || !podCode || !simNumber || !firmware || !backup ||
      !ReadFields(line, record.sent) || !ReadFields(line, record.changed)) {
    return std::nullopt;
  }
  claim = {
      *assignment, std::move(*pod), std::move(*sim), {std::move(*machine), std::move(*benchPort)}};
  record.started = *started;
  record.ended = *ended;
  record.port = std::move(*port);
  record.row = static_cast<int>(*row);
  record.podCode = std::move(*podCode);
  record.simNumber = std::move(*simNumber);
  record.firmwareVersion = std::move(*firmware);
  record.backupFile = PathFromUtf8(*backup);
  std::optional<std::wstring> readBack = line.Wide();
  // Read as text and not with Count, because an empty field has its own meaning here: no signal.
  const std::optional<std::string> readings = line.Text();
  if (!readBack || !readings) {
    return std::nullopt;
  }
  record.readBack = std::move(*readBack);
  if (!readings->empty()) {
    std::int64_t count = 0;
    if (std::from_chars(readings->data(), readings->data() + readings->size(), count).ec !=
            std::errc() ||
        std::to_string(count) != *readings || count < 0 || count > 100000) {
      return std::nullopt;
    }
    std::vector<StatusReading> passes;
    for (std::int64_t i = 0; i < count; ++i) {
      StatusReading reading;
      const auto time = line.Time();
      std::optional<std::wstring> input = line.Wide();
      std::optional<std::wstring> output = line.Wide();
      std::optional<std::wstring> operatorName = line.Wide();
      // Starts from the four required fields; Optional then clears it when one of the three
      // numbers does not fit.
      bool ok = time && input && output && operatorName;
      reading.rssi = line.Optional(ok);
      reading.ber = line.Optional(ok);
      reading.dbm = line.Optional(ok);
      if (!ok) {
        return std::nullopt;
      }
      reading.time = *time;
      reading.input = std::move(*input);
      reading.output = std::move(*output);
      reading.operatorName = std::move(*operatorName);
      passes.push_back(std::move(reading));
    }
    record.signal = FiguresOf(std::move(passes));
  }
  std::optional<std::wstring> stationOperator = line.Wide();
  const std::optional<std::size_t> notes = line.Count();
  if (!stationOperator || !notes) {
    return std::nullopt;
  }
  record.stationOperator = std::move(*stationOperator);
  for (std::size_t i = 0; i < *notes; ++i) {
    std::optional<std::wstring> column = line.Wide();
    std::optional<std::wstring> value = line.Wide();
    if (!column || !value) {
      return std::nullopt;
    }
    record.notes.push_back({std::move(*column), std::move(*value)});
  }
  const std::optional<std::int64_t> ok = line.Number();
  std::optional<std::wstring> verdict = line.Wide();
  // Fields left over make the line unreadable too, so a line longer than expected is not taken in
  // part.
  if (!ok || (*ok != 0 && *ok != 1) || !verdict || !line.AtEnd()) {
    return std::nullopt;
  }
  record.ok = *ok == 1;
  record.verdict = std::move(*verdict);
  return finish;
}

// The line's fields before its byte count, when the count is right.
std::optional<std::string_view> PayloadOf(std::string_view line) {
  // Tabs inside fields are escaped, so the last raw tab is the one before the byte count, and its
  // position is the payload's length. In W, tab, 7, tab, 3 that tab is at 3 and the count agrees;
  // with a byte missing from the payload it would not.
  const std::size_t tab = line.rfind('\t');
  if (tab == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view count = line.substr(tab + 1);
  std::size_t size = 0;
  if (count.empty() ||
      std::from_chars(count.data(), count.data() + count.size(), size).ec != std::errc() ||
      std::to_string(size) != count || size != tab) {
    return std::nullopt;
  }
  return line.substr(0, tab);
}

std::uint64_t NewId() {
  // Unique across the processes that may share the file, without asking them.
  static thread_local std::mt19937_64 generator(std::random_device{}());
  std::uint64_t id = 0;
  // 0 is drawn again, because ReadOutbox refuses an id that is not positive.
  while (id == 0) {
    id = generator() >> 1;  // kept within a signed 64-bit number
  }
  return id;
}

// Writes the fields that C and K lines have in common after the id; ReadBench is the counterpart.
void WriteBench(LineWriter& line, std::chrono::system_clock::time_point time, const Bench& bench,
                const std::wstring& pod, const std::wstring& sim) {
  line.Time(time);
  line.Text(bench.machine);
  line.Text(bench.port);
  line.Text(pod);
  line.Text(sim);
}

// The outputs are set after all five fields have been read, so on false they are unchanged.
bool ReadBench(LineReader& line, std::chrono::system_clock::time_point& time, Bench& bench,
               std::wstring& pod, std::wstring& sim) {
  const auto at = line.Time();
  std::optional<std::wstring> machine = line.Wide();
  std::optional<std::wstring> port = line.Wide();
  std::optional<std::wstring> podCode = line.Wide();
  std::optional<std::wstring> simNumber = line.Wide();
  if (!at || !machine || !port || !podCode || !simNumber) {
    return false;
  }
  time = *at;
  bench = {std::move(*machine), std::move(*port)};
  pod = std::move(*podCode);
  sim = std::move(*simNumber);
  return true;
}

std::optional<PendingOperation> ReadOperation(LineReader& line) {
  PendingOperation operation;
  JournalEntry& entry = operation.entry;
  const auto time = line.Time();
  // These pointers follow the order in which OutboxLine writes the texts of an O line, after the
  // time. They lead into operation, which the loop below fills in place.
  std::wstring* const texts[] = {&entry.port,       &entry.podCode, &entry.simNumber,
                                 &entry.operation,  &entry.outcome, &entry.backupFile,
                                 &operation.machine};
  if (!time) {
    return std::nullopt;
  }
  entry.time = *time;
  for (std::wstring* text : texts) {
    std::optional<std::wstring> read = line.Wide();
    if (!read) {
      return std::nullopt;
    }
    *text = std::move(*read);
  }
  if (!line.AtEnd()) {
    return std::nullopt;
  }
  return operation;
}

}  // namespace

// Calls the registry method for the record's kind, both for a fresh record and for one from the
// outbox, and lets through what the registry throws. A new alternative of PendingWhat needs a
// branch of its own: the last one assumes a PendingCopy, and std::get throws on another type.
void WritePendingInto(Registry& registry, const PendingWhat& what) {
  if (const auto* finish = std::get_if<PendingFinish>(&what)) {
    registry.Finish(finish->claim, finish->record);
  } else if (const auto* release = std::get_if<PendingRelease>(&what)) {
    registry.Release(release->simNumber, release->reason, release->who);
  } else if (const auto* operation = std::get_if<PendingOperation>(&what)) {
    registry.RecordOperation(operation->entry, operation->machine);
  } else if (const auto* sent = std::get_if<PendingConfiguration>(&what)) {
    registry.RecordConfigurationSent(sent->sent);
  } else {
    registry.RecordCopy(std::get<PendingCopy>(what).copy);
  }
}

// Each branch writes a kind letter and then the id, which ReadOutbox takes before it chooses how
// to read the rest. Changing a letter or a field order would make lines already in a file
// unreadable or misread.
std::string OutboxLine(const PendingWrite& write) {
  LineWriter line;
  if (const auto* finish = std::get_if<PendingFinish>(&write.what)) {
    line.Text(std::string_view("F"));
    line.Number(static_cast<std::int64_t>(write.id));
    WriteFinish(line, *finish);
  } else if (const auto* release = std::get_if<PendingRelease>(&write.what)) {
    line.Text(std::string_view("R"));
    line.Number(static_cast<std::int64_t>(write.id));
    line.Text(release->simNumber);
    line.Text(release->reason);
    line.Text(release->who);
  } else if (const auto* operation = std::get_if<PendingOperation>(&write.what)) {
    line.Text(std::string_view("O"));
    line.Number(static_cast<std::int64_t>(write.id));
    const JournalEntry& entry = operation->entry;
    line.Time(entry.time);
    for (const std::wstring* text :
         {&entry.port, &entry.podCode, &entry.simNumber, &entry.operation, &entry.outcome,
          &entry.backupFile, &operation->machine}) {
      line.Text(*text);
    }
  } else if (const auto* sent = std::get_if<PendingConfiguration>(&write.what)) {
    line.Text(std::string_view("C"));
    line.Number(static_cast<std::int64_t>(write.id));
    WriteBench(line, sent->sent.time, sent->sent.bench, sent->sent.podCode, sent->sent.simNumber);
    line.Text(sent->sent.text);
  } else {
    const KeptCopy& copy = std::get<PendingCopy>(write.what).copy;
    line.Text(std::string_view("K"));
    line.Number(static_cast<std::int64_t>(write.id));
    WriteBench(line, copy.time, copy.bench, copy.podCode, copy.simNumber);
    line.Text(copy.fileName);
    // The flag tells a copy without text from one whose text is empty, as the last field is empty
    // for both.
    line.Number(copy.text ? 1 : 0);
    line.Text(copy.text ? *copy.text : std::wstring());
  }
  return line.Framed();
}

std::string OutboxWrittenLine(std::uint64_t id) {
  LineWriter line;
  line.Text(std::string_view("W"));
  line.Number(static_cast<std::int64_t>(id));
  return line.Framed();
}

// Collects writes and marks first and matches them at the end, so a mark counts wherever it stands
// in the file. The pending writes keep the file's order, and so the order in which they are
// replayed. A bad line does not stop the reading of those after it.
OutboxRead ReadOutbox(std::string_view bytes) {
  OutboxRead read;
  std::vector<PendingWrite> kept;
  std::set<std::uint64_t> written;
  std::set<std::uint64_t> seen;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      ++read.unreadable;  // cut short: never written whole
      break;
    }
    const std::string_view whole = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (whole.empty()) {
      continue;
    }
    const std::optional<std::string_view> payload = PayloadOf(whole);
    if (!payload) {
      ++read.unreadable;
      continue;
    }
    LineReader line(*payload);
    const std::optional<std::string> kind = line.Text();
    const std::optional<std::int64_t> id = line.Number();
    if (!kind || !id || *id <= 0) {
      ++read.unreadable;
      continue;
    }
    const auto unsignedId = static_cast<std::uint64_t>(*id);
    // A W line with more than an id is not taken as a mark; it falls through to the last branch
    // and counts as unreadable.
    if (*kind == "W" && line.AtEnd()) {
      written.insert(unsignedId);
      continue;
    }
    // The empty release only fills the place until the kind is known: each branch below replaces
    // it or leaves this line.
    PendingWrite write{unsignedId, PendingRelease{}};
    if (*kind == "F") {
      std::optional<PendingFinish> finish = ReadFinish(line);
      if (!finish) {
        ++read.unreadable;
        continue;
      }
      write.what = std::move(*finish);
    } else if (*kind == "R") {
      std::optional<std::wstring> sim = line.Wide();
      std::optional<std::wstring> reason = line.Wide();
      std::optional<std::wstring> who = line.Wide();
      if (!sim || !reason || !who || !line.AtEnd()) {
        ++read.unreadable;
        continue;
      }
      write.what = PendingRelease{std::move(*sim), std::move(*reason), std::move(*who)};
    } else if (*kind == "O") {
      std::optional<PendingOperation> operation = ReadOperation(line);
      if (!operation) {
        ++read.unreadable;
        continue;
      }
      write.what = std::move(*operation);
    } else if (*kind == "C") {
      PendingConfiguration sent;
      SentConfiguration& s = sent.sent;
      std::optional<std::wstring> text;
      // The text is read inside the condition, and || keeps the reads in the line's order,
      // stopping at the first misfit.
      if (!ReadBench(line, s.time, s.bench, s.podCode, s.simNumber) || !(text = line.Wide()) ||
          !line.AtEnd()) {
        ++read.unreadable;
        continue;
      }
      s.text = std::move(*text);
      write.what = std::move(sent);
    } else if (*kind == "K") {
      PendingCopy kept;
      KeptCopy& c = kept.copy;
      std::optional<std::wstring> file;
      std::optional<std::int64_t> hasText;
      std::optional<std::wstring> text;
      // A line whose flag says there is no text but which carries some contradicts itself and is
      // refused.
      if (!ReadBench(line, c.time, c.bench, c.podCode, c.simNumber) || !(file = line.Wide()) ||
          !(hasText = line.Number()) || (*hasText != 0 && *hasText != 1) || !(text = line.Wide()) ||
          !line.AtEnd() || (*hasText == 0 && !text->empty())) {
        ++read.unreadable;
        continue;
      }
      c.fileName = std::move(*file);
      if (*hasText == 1) {
        c.text = std::move(*text);
      }
      write.what = std::move(kept);
    } else {
      ++read.unreadable;
      continue;
    }
    // A write kept twice under one id is one write.
    if (seen.insert(unsignedId).second) {
      kept.push_back(std::move(write));
    }
  }
  for (PendingWrite& write : kept) {
    if (!written.contains(write.id)) {
      read.pending.push_back(std::move(write));
    }
  }
  return read;
}

bool RegistryOutbox::Append(const std::string& line) {
  std::error_code ignored;
  if (!file_.parent_path().empty()) {
    // An error here is not looked at, because the open below fails as well when the folder is
    // missing.
    std::filesystem::create_directories(file_.parent_path(), ignored);
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(
#ifdef _WIN32
      _wfopen(file_.c_str(), L"ab"),
#else
      std::fopen(file_.c_str(), "ab"),
#endif
      &std::fclose);
  if (!out) {
    return false;
  }
  // One write of the system for the whole line: the lines of two processes
  // appending at once never mix. A line before it cut short by a crash ends
  // first, so that this one stays whole.
  std::setvbuf(out.get(), nullptr, _IONBF, 0);
  // In append mode the position before the first write is not settled by the standard, so it is
  // moved to the end before ftell is asked for the size.
  std::fseek(out.get(), 0, SEEK_END);
  const long size = std::ftell(out.get());
  std::string bytes = line;
  if (size > 0) {
    // The last byte needs a second handle, since a file opened with ab cannot be read. If this one
    // does not open, the line is added without the check.
    std::FILE* in =
#ifdef _WIN32
        _wfopen(file_.c_str(), L"rb");
#else
        std::fopen(file_.c_str(), "rb");
#endif
    if (in != nullptr) {
      if (std::fseek(in, size - 1, SEEK_SET) == 0 && std::fgetc(in) != '\n') {
        // The newline goes out in the same fwrite as the new line, and the cut one before it is
        // then judged by its own byte count.
        bytes.insert(bytes.begin(), '\n');
      }
      std::fclose(in);
    }
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() &&
         std::fflush(out.get()) == 0;
}

// Each call draws a new id, so one record kept twice counts as two writes.
bool RegistryOutbox::Keep(PendingWhat what) {
  return Append(OutboxLine({NewId(), std::move(what)}));
}

bool RegistryOutbox::MarkWritten(std::uint64_t id) {
  return Append(OutboxWrittenLine(id));
}

// Replays the pending writes in the order they were kept and returns how many went in. When the
// registry throws, the loop ends there: that write and those after it stay pending for a later
// call. The file is read whole before the loop, so the marks added meanwhile do not disturb it.
std::size_t RegistryOutbox::WriteInto(Registry& registry) {
  std::size_t written = 0;
  for (const PendingWrite& write : Pending().pending) {
    // A crash between the two leaves the write to be done again; the mark
    // first could lose it.
    WritePendingInto(registry, write.what);
    MarkWritten(write.id);
    ++written;
  }
  return written;
}

OutboxRead RegistryOutbox::Pending() const {
  // The file is opened as binary because the byte counts are of the bytes as written; text mode on
  // Windows would change the line ends.
  std::string bytes;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
#ifdef _WIN32
      _wfopen(file_.c_str(), L"rb"),
#else
      std::fopen(file_.c_str(), "rb"),
#endif
      &std::fclose);
  if (!in) {
    // A file that cannot be opened, as before the first Keep, reads as an empty outbox and not as
    // an error.
    return {};
  }
  char chunk[8192];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) {
    bytes.append(chunk, n);
  }
  return ReadOutbox(bytes);
}

}  // namespace tavio
