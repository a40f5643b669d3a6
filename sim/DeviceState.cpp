/*
 * Keeps the simulated unit's settings, configuration and log as files in one folder. The
 * constructor settles the fields in layers: their initialisers, then state.txt, then the options
 * given, and saves the result at once. Whole-file writes go through WriteFile, which renames a
 * finished temporary into place, while log lines are appended directly. The free functions work on
 * configuration text alone and touch no files. A field changed later reaches the disk only when
 * Save runs.
 */
#include "sim/DeviceState.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tavio::sim {

namespace fs = std::filesystem;

std::string_view FactoryConfigText() {
  return "codice POD =\r\n"
         "numeri =\r\n"
         "stato =1\r\n"
         "case =1\r\n"
         "comando distacco =DISTACCO utenza $POD\r\n"
         "comando ripristino =RIPRISTINO utenza $POD\r\n"
         "comando stato =utenza $POD stato Input - Output\r\n"
         "comando reset =RESET utenza $POD\r\n"
         "risposta distacco =utenza $POD distaccata - Input=$IN - Output=$OUT\r\n"
         "risposta ripristino =utenza $POD ripristinata - Input=$IN - Output=$OUT\r\n"
         "risposta stato =utenza $POD stato - Input=$IN - Output=$OUT\r\n"
         "risposta reset =utenza $POD RESET $ESITO - Input=$IN - Output=$OUT\r\n";
}

namespace {

constexpr std::string_view kSampleLog =
    "01/03/2024 08:15:02 SMS da +393331234567: DISTACCO utenza IT001E00000001\r\n"
    "01/03/2024 08:15:03 DISTACCO eseguito - Input=1 - Output=1\r\n"
    "02/03/2024 17:40:11 SMS da +393331234567: RIPRISTINO utenza IT001E00000001\r\n"
    "02/03/2024 17:40:12 RIPRISTINO eseguito - Input=1 - Output=0\r\n";

std::string Timestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return std::string(text, n);
}

int ToInt(std::string_view text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters count as failure too: "12x" gives the fallback, not 12.
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

namespace {

constexpr std::string_view kPodKey = "codice POD =";

// The start of the first line that starts with the POD key; npos if none.
std::size_t PodLine(std::string_view config) {
  for (std::size_t at = 0; at < config.size();) {
    if (config.substr(at).starts_with(kPodKey)) {
      return at;
    }
    const std::size_t end = config.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      break;
    }
    // A run of CR and LF counts as one line end, so blank lines are passed over. After the last
    // line this gives npos, which ends the loop.
    at = config.find_first_not_of("\r\n", end);
  }
  return std::string_view::npos;
}

}  // namespace

std::string PodCodeOf(std::string_view config) {
  const std::size_t line = PodLine(config);
  if (line == std::string_view::npos) {
    return {};
  }
  const std::string_view rest = config.substr(line + kPodKey.size());
  return std::string(rest.substr(0, rest.find_first_of("\r\n")));
}

std::string WithPodCode(std::string_view config, std::string_view code) {
  const std::size_t line = PodLine(config);
  if (line == std::string_view::npos) {
    return std::string(kPodKey) + std::string(code) + "\r\n" + std::string(config);
  }
  const std::size_t valueStart = line + kPodKey.size();
  // Without a line end after the value the search gives npos; min brings that down to the text's
  // size, so the substr below stays in range.
  const std::size_t valueEnd = std::min(config.find_first_of("\r\n", valueStart), config.size());
  // With "codice POD =" followed directly by CR LF, both offsets are 12 and the code lands between
  // the "=" and the CR.
  return std::string(config.substr(0, valueStart)) + std::string(code) +
         std::string(config.substr(valueEnd));
}

bool IsPlainFileName(std::string_view name) {
  // The explicit length 2 keeps the NUL in the set; without it the view would end at the slash.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

DeviceState::DeviceState(fs::path folder, const SimOptions& options) : folder_(std::move(folder)) {
  std::error_code error;
  fs::create_directories(folder_, error);
  // The error code is set aside: what counts is whether a directory is there now, be it new or
  // old.
  if (!fs::is_directory(folder_)) {
    throw std::runtime_error("cannot create the state folder " + folder_.string());
  }
  if (!fs::exists(folder_ / kConfigFile)) {
    RestoreFactoryConfig();
  }
  if (!options.configFile.empty()) {
    std::ifstream in(options.configFile, std::ios::binary);
    // Opening a directory for reading can succeed, so that case is tested apart.
    if (!in || fs::is_directory(options.configFile, error)) {
      throw std::runtime_error("cannot read the configuration " + options.configFile);
    }
    WriteFile(kConfigFile,
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  // Comes after the --config copy, so the code goes into the new text instead of being overwritten
  // by it.
  if (options.podCode) {
    WriteFile(kConfigFile, WithPodCode(Config(), *options.podCode));
  }
  if (!fs::exists(folder_ / kLogFile)) {
    WriteFile(kLogFile, kSampleLog);
  }
  Load();
  // Load passes over the mode line of state.txt, so the starting mode depends on the option alone.
  atMode = options.startInAtMode;
  if (options.input) {
    input = *options.input;
  }
  if (options.output) {
    relay = *options.output;
  }
  if (options.operatorName) {
    operatorName = *options.operatorName;
  }
  if (options.csq) {
    csq = *options.csq;
  }
  if (options.firmware) {
    firmware = *options.firmware;
  }
  if (options.number) {
    number = *options.number;
  }
  if (options.logBytes > 0) {
    GrowLog(options.logBytes);
  }
  Save();
}

std::string DeviceState::ReadFile(std::string_view name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  std::ostringstream bytes;
  // A missing file gives an empty string, which is how Load gets through a first start without
  // state.txt.
  bytes << in.rdbuf();
  return bytes.str();
}

void DeviceState::WriteFile(std::string_view name, std::string_view bytes) const {
  const fs::path target = folder_ / name;
  fs::path temporary = target;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      throw std::runtime_error("cannot write " + temporary.string());
    }
  }
  // Both names are in the same folder, hence on one file system, where a rename replaces the
  // target in one step.
  fs::rename(temporary, target);
}

void DeviceState::AppendLog(std::string_view event) const {
  std::ofstream out(folder_ / kLogFile, std::ios::binary | std::ios::app);
  out << Timestamp() << ' ' << event << "\r\n";
}

void DeviceState::GrowLog(long bytes) const {
  std::string log = Log();
  // Only whole lines are added, so the log may end up slightly longer than asked; one already long
  // enough keeps its content.
  for (long line = 1; static_cast<long>(log.size()) < bytes; ++line) {
    log += "01/01/2024 00:00:00 SMS da +393331234567: STATO I/O utenza IT001E00000001 (riga " +
           std::to_string(line) + ")\r\n";
  }
  WriteFile(kLogFile, log);
}

void DeviceState::Save() const {
  std::ostringstream text;
  text << "mode=" << (atMode ? "at" : "script") << "\n"
       << "relay=" << relay << "\n"
       << "input=" << input << "\n"
       << "operator=" << operatorName << "\n"
       << "csq=" << csq << "\n"
       << "firmware=" << firmware << "\n"
       << "number=" << number << "\n";
  WriteFile(kStateFile, text.str());
}

// Reads over the present field values: a missing key or a malformed number leaves its field as it
// was.
void DeviceState::Load() {
  std::istringstream text(ReadFile(kStateFile));
  std::string line;
  while (std::getline(text, line)) {
    // Splitting at the first "=" lets a value, such as an operator name, contain further ones.
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "relay") {
      relay = ToInt(value, relay);
    } else if (key == "input") {
      input = ToInt(value, input);
    } else if (key == "operator") {
      operatorName = value;
    } else if (key == "csq") {
      csq = value;
    } else if (key == "firmware") {
      firmware = value;
    } else if (key == "number") {
      number = value;
    }
  }
}

}  // namespace tavio::sim
