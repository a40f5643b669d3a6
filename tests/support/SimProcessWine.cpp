// SimProcess for the Windows build's tests, which run under Wine: the
// simulator is the build machine's own tavio-sim (a Linux program, named by
// $TAVIO_SIM as a Linux path), serving a pseudo-terminal that the Wine prefix
// links as a COM port.
//
// Wine starts a Linux program from CreateProcess but gives no handle to wait
// on or stop it, and no standard handles. So a small shell runs it: the shell
// writes the simulator's readiness line, process id and exit status to files
// of a control folder, and signals go through /bin/kill.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/SimProcess.h"

namespace tavio::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kReadyTimeout = std::chrono::seconds(20);

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The Linux path of a Windows path, as Wine maps its drives.
std::string UnixPath(const fs::path& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) {
    throw std::runtime_error("tavio-sim runs only under Wine (no wine_get_unix_file_name)");
  }
  char* unix = toUnix(fs::absolute(path).wstring().c_str());
  if (unix == nullptr) {
    throw std::runtime_error("no Linux path for " + path.string());
  }
  std::string result(unix);
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// One word for the shell, whatever it holds.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Starts a Linux program (by Linux path) with a Windows command line, which
// Wine splits into its arguments (a quoted one may hold blanks); nothing to
// wait on.
void StartLinuxProgram(const std::string& program, const std::string& arguments) {
  std::wstring application = L"Z:";
  for (const char c : program) {
    application += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  }
  std::wstring commandLine = L"\"" + application + L"\" ";
  commandLine.append(arguments.begin(), arguments.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start " + program + " (error " +
                             std::to_string(GetLastError()) + ")");
  }
  // Wine fills in no handles for a Linux program: what it returns there is
  // left over from earlier calls and may be a handle this thread still uses.
  // Closing it once closed the thread's message queue, after which every wait
  // for a message returned at once and the tool's first pump spun for good.
  // So they are neither used nor closed.
}

}  // namespace

std::string SimExecutable() {
  const char* path = std::getenv("TAVIO_SIM");
  if (path == nullptr || *path == '\0') {
    throw std::runtime_error("TAVIO_SIM must name the build machine's tavio-sim");
  }
  return path;
}

SimProcess::SimProcess(std::vector<std::string> args) : SimProcess(Settings{std::move(args)}) {}

SimProcess::SimProcess(Settings settings) {
  if (settings.stateDir) {
    stateDir_ = *settings.stateDir;
    fs::create_directories(stateDir_);
  } else {
    stateDir_ = ownedStateDir_.emplace("tavio-sim-state").Path();
  }
  const fs::path control = controlDir_.emplace("tavio-sim-control").Path();

  std::string exports;
  for (const std::string& entry : settings.env) {
    exports += "export " + ShellQuoted(entry) + "\n";
  }
  std::string simCommand =
      ShellQuoted(SimExecutable()) + " --state " + ShellQuoted(UnixPath(stateDir_));
  for (std::size_t i = 0; i < settings.args.size(); ++i) {
    std::string arg = settings.args[i];
    // The prefix's COM ports are its dosdevices links: a ports folder meant
    // for the tool's port map on Linux becomes that folder.
    if (i > 0 && settings.args[i - 1] == "--ports-dir") {
      const char* dosDevices = std::getenv("TAVIO_WINE_PORTS_DIR");
      if (dosDevices == nullptr || *dosDevices == '\0') {
        throw std::runtime_error("TAVIO_WINE_PORTS_DIR must name the prefix's dosdevices folder");
      }
      arg = dosDevices;
    } else if (i > 0 && (settings.args[i - 1] == "--units" || settings.args[i - 1] == "--config" ||
                         settings.args[i - 1] == "--received")) {
      // The simulator runs natively: the test's Windows paths become the
      // prefix's Unix ones.
      arg = UnixPath(arg);
    }
    simCommand += " " + ShellQuoted(arg);
  }
  const std::string dir = UnixPath(control);
  std::ofstream script(control / "run.sh", std::ios::binary);
  script << exports << simCommand << " >" << ShellQuoted(dir + "/out") << " 2>"
         << ShellQuoted(dir + "/err") << " &\n"
         << "echo $! >" << ShellQuoted(dir + "/pid.new") << "\n"
         << "mv " << ShellQuoted(dir + "/pid.new") << " " << ShellQuoted(dir + "/pid") << "\n"
         << "wait $!\n"
         << "echo $? >" << ShellQuoted(dir + "/status.new") << "\n"
         << "mv " << ShellQuoted(dir + "/status.new") << " " << ShellQuoted(dir + "/status")
         << "\n";
  script.close();
  StartLinuxProgram("/bin/sh", "\"" + dir + "/run.sh\"");

  const auto deadline = Clock::now() + kReadyTimeout;
  while (Clock::now() < deadline) {
    const std::string out = ReadAll(control / "out");
    const std::string pid = ReadAll(control / "pid");
    if (out.find('\n') != std::string::npos && !pid.empty()) {
      pid_ = std::atoi(pid.c_str());
      const std::string line = out.substr(0, out.find('\n'));
      if (!line.starts_with("ready ")) {
        Kill();
        throw std::runtime_error("tavio-sim said '" + line + "'");
      }
      devicePath_ = line.substr(6);
      return;
    }
    if (fs::exists(control / "status")) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = std::atoi(ReadAll(control / "pid").c_str());
  Kill();
  throw std::runtime_error("tavio-sim did not get ready: " + ReadAll(control / "err"));
}

int SimProcess::Reap(bool block) {
  if (pid_ <= 0) {
    return exitStatus_;
  }
  const fs::path status = controlDir_->Path() / "status";
  while (!fs::exists(status)) {
    if (!block) {
      return exitStatus_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  exitStatus_ = std::atoi(ReadAll(status).c_str());
  pid_ = -1;
  return exitStatus_;
}

void SimProcess::Signal(bool kill) {
  StartLinuxProgram("/bin/kill", (kill ? "-KILL " : "-TERM ") + std::to_string(pid_));
}

}  // namespace tavio::test
