// What the station's tests share: tavio-cli running in the background, a
// fixture for provisions at several benches, and the simulated units of a
// bench with their pulls.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "registry/RegistryImport.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/BackgroundProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {

// tavio-cli running in the background, for what a test does while it runs:
// its Documents and data folders and its two outputs in `scratch`, as
// RunCli gives them.
class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch)
      : out_(scratch / "out"), err_(scratch / "err"), process_(Settings(args, scratch)) {}

  // Waits until standard error holds `text`; false when it has not within `limit`.
  bool WaitForError(const std::string& text, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ReadAll(err_).find(text) != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Ctrl-C: it ends after each unit's running step.
  void Interrupt() const { process_.Signal(SIGINT); }
  void Terminate() const { process_.Signal(SIGTERM); }

  // Its result once it has ended; nothing (and it is killed) when it has not within `limit`.
  std::optional<CliResult> Wait(std::chrono::seconds limit) {
    const std::optional<int> exitCode = process_.Wait(limit);
    if (!exitCode) {
      return std::nullopt;
    }
    return CliResult{*exitCode, ReadAll(out_), ReadAll(err_)};
  }

 private:
  BackgroundProcess::Settings Settings(const std::vector<std::string>& args,
                                       const std::filesystem::path& scratch) const {
    BackgroundProcess::Settings settings{
        .argv = {TAVIO_CLI_PATH},
        .env = {"XDG_DOCUMENTS_DIR=" + DocumentsOf(scratch).string(),
                "XDG_DATA_HOME=" + DataHomeOf(scratch).string()},
        .out = out_,
        .err = err_};
    settings.argv.insert(settings.argv.end(), args.begin(), args.end());
    return settings;
  }

  std::filesystem::path out_;
  std::filesystem::path err_;
  BackgroundProcess process_;
};

// A fixture for `tavio-cli provision` runs at named benches in one scratch
// folder: the files they read, the simulated ports they provision, their
// arguments (each bench its own report and copies) and their reports.
class ProvisionBenchesTest : public ::testing::Test {
 protected:
  explicit ProvisionBenchesTest(const std::string& scratchPrefix) : scratch_(scratchPrefix) {}

  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = scratch_.Path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // A port playing `units` (tavio-sim --units lines) one after another.
  std::unique_ptr<SimProcess> Port(const std::vector<std::string>& units) {
    const std::string name = "port" + std::to_string(++ports_);
    std::string text;
    for (const std::string& unit : units) {
      text += unit + "\n";
    }
    return std::make_unique<SimProcess>(
        SimProcess::Settings{.args = {"--units", Write(name + ".txt", text).string(), "--fast"}});
  }
  std::filesystem::path BenchFolder(const std::string& bench) const {
    return scratch_.Path() / bench;
  }
  // A provision of `units` on `ports` at `bench`, with the fleet registry at `registry`.
  std::vector<std::string> ProvisionArgs(const std::string& bench,
                                         const std::filesystem::path& units,
                                         const std::vector<std::unique_ptr<SimProcess>>& ports,
                                         const std::string& registry) {
    const std::filesystem::path folder = BenchFolder(bench);
    std::filesystem::create_directories(folder);
    std::vector<std::string> args{"provision",
                                  "--units",
                                  units.string(),
                                  "--base",
                                  Write("base.txt", ConfigTextOf(Defaults())).string(),
                                  "--report",
                                  (folder / "report.csv").string(),
                                  "--backup",
                                  (folder / "copie").string(),
                                  "--no-journal",
                                  "--signal-seconds",
                                  "0",
                                  "--registry",
                                  registry};
    for (const auto& port : ports) {
      args.insert(args.end(), {"--device", port->DevicePath()});
    }
    return args;
  }
  std::vector<ReportLine> Report(const std::string& bench) const {
    const LinesRead<ReportLine> read = ReadReportLines(ReadAll(BenchFolder(bench) / "report.csv"));
    EXPECT_FALSE(read.fault);
    return read.lines;
  }

  TempDir scratch_;
  int ports_ = 0;
};

// How one simulated unit behaves at the bench.
enum class Pull { None, Identify, Copy, Send, ReadBack, Signal };

struct BenchUnit {
  std::string number;  // its SIM
  Pull pull = Pull::None;
  int gapMs = 300;
  std::string heldPod;  // the POD it holds when it comes back to be tested again
};

// The step a pull fails the unit at, as the report's "esito" begins.
inline std::string StepOf(Pull pull) {
  switch (pull) {
    case Pull::Identify:
      return "Identificazione:";
    case Pull::Copy:
      return "Copia di sicurezza:";
    case Pull::Send:
      return "Invio configurazione:";
    case Pull::ReadBack:
      return "Rilettura:";
    case Pull::Signal:
      return "Misura segnale:";
    case Pull::None:
      break;
  }
  return "OK";
}

inline std::string UnitLine(const BenchUnit& unit) {
  std::string line = "--number " + unit.number + " --gap " + std::to_string(unit.gapMs);
  if (!unit.heldPod.empty()) {
    line += " --pod " + unit.heldPod;
  }
  switch (unit.pull) {
    case Pull::Identify:
      return line + " --unplug-at numero --unplug-after-vivo 2";
    case Pull::Copy:
      return line + " --unplug-at config --unplug-after-vivo 2";
    case Pull::Send:
      return line + " --unplug-after 200 --unplug-after-vivo 2";
    case Pull::ReadBack:
      return line + " --unplug-at config:2 --unplug-after-vivo 2";
    case Pull::Signal:
      return line + " --unplug-at csq --unplug-after-vivo 2";
    case Pull::None:
      break;
  }
  return line + " --unplug-after-vivo 2";
}

}  // namespace tavio::test
