// tavio-shortcut-id.exe, as the installer runs it: it gives shell links the
// application id and leaves the rest of each link, and every file it cannot
// use, as they were. Wine's shell takes the id without storing it, so the
// read-back checks run only where the shell stores it (Windows).
#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShortcutAppId.h"

namespace {

using Microsoft::WRL::ComPtr;
namespace fs = std::filesystem;

// The first test looks for this same text in narrow characters in the helper's output, so the two
// must change together.
constexpr wchar_t kAppId[] = L"Melk.Tavio.01_11";

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a link says besides its properties.
struct LinkFields {
  std::wstring path, arguments, folder, description, icon;
  int iconIndex = 0;
  // Compares every field, so one added here is checked by the tests without further code.
  bool operator==(const LinkFields&) const = default;
};

struct HelperRun {
  // Stays 0 when the helper could not be started; RunHelper has recorded a failure by then.
  DWORD exitCode = 0;
  std::string output;  // stdout and stderr together
};

class ShortcutAppIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell link objects need COM on this thread; TearDown ends it after the test's own ComPtr
    // locals are gone.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    std::array<wchar_t, MAX_PATH> self{};
    GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // The helper is expected in the same folder as this test program.
    helper_ = fs::path(self.data()).parent_path() / L"tavio-shortcut-id.exe";
    ASSERT_TRUE(fs::exists(helper_)) << helper_.string();
    // Process id and tick count together keep test programs that run at the same time out of each
    // other's folder.
    folder_ =
        fs::temp_directory_path() / (L"tavio-shortcut-" + std::to_wstring(GetCurrentProcessId()) +
                                     L"-" + std::to_wstring(GetTickCount64()));
    fs::create_directories(folder_);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    CoUninitialize();
  }

  // A link as the installer's CreateShortCut makes it, to a program that is there.
  fs::path MakeLink(const std::wstring& name) {
    const fs::path link = folder_ / name;
    ComPtr<IShellLinkW> shell;
    EXPECT_TRUE(SUCCEEDED(
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shell))));
    // The helper doubles as the link's target because SetUp has already checked that it exists.
    const std::wstring target = helper_.wstring();
    shell->SetPath(target.c_str());
    // Quotes and a blank inside the arguments would show a rewrite that splits or requotes them.
    shell->SetArguments(L"--avvio \"con spazi\"");
    shell->SetWorkingDirectory(helper_.parent_path().wstring().c_str());
    shell->SetDescription(L"Tavio - configurazione e assistenza");
    shell->SetIconLocation(target.c_str(), 0);
    ComPtr<IPersistFile> file;
    EXPECT_TRUE(SUCCEEDED(shell.As(&file)));
    EXPECT_TRUE(SUCCEEDED(file->Save(link.wstring().c_str(), TRUE)));
    return link;
  }

  // Loads the link from disk on each call, so two results compare what was saved. A link that
  // cannot be loaded fails the test and gives empty fields.
  static LinkFields Fields(const fs::path& link) {
    LinkFields fields;
    ComPtr<IShellLinkW> shell;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&shell))) ||
        FAILED(shell.As(&file)) || FAILED(file->Load(link.wstring().c_str(), STGM_READ))) {
      ADD_FAILURE() << "cannot load " << link.string();
      return fields;
    }
    std::array<wchar_t, 1024> text{};
    // The raw path is the one stored in the link, with environment variables left unexpanded.
    shell->GetPath(text.data(), static_cast<int>(text.size()), nullptr, SLGP_RAWPATH);
    fields.path = text.data();
    // Cleared before each getter, so that one that writes nothing yields an empty field and not
    // the previous field's text.
    text.fill(0);
    shell->GetArguments(text.data(), static_cast<int>(text.size()));
    fields.arguments = text.data();
    text.fill(0);
    shell->GetWorkingDirectory(text.data(), static_cast<int>(text.size()));
    fields.folder = text.data();
    text.fill(0);
    shell->GetDescription(text.data(), static_cast<int>(text.size()));
    fields.description = text.data();
    text.fill(0);
    shell->GetIconLocation(text.data(), static_cast<int>(text.size()), &fields.iconIndex);
    fields.icon = text.data();
    return fields;
  }

  // Runs the helper with these arguments, as nsExec does: no console, the
  // output through a pipe.
  HelperRun RunHelper(const std::vector<std::wstring>& arguments) {
    // Each argument gets its own quotes, so paths with blanks stay whole and an empty id arrives
    // as "" instead of vanishing. Quotes inside an argument are not escaped, so callers must pass
    // none.
    std::wstring command = L"\"" + helper_.wstring() + L"\"";
    for (const std::wstring& argument : arguments) {
      command += L" \"" + argument + L"\"";
    }
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    EXPECT_TRUE(CreatePipe(&read, &write, &inherit, 0));
    // The helper should inherit just the write end; the read end stays with this process.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process{};
    HelperRun run;
    // CreateProcessW may write into the command line, hence the modifiable buffer. Handle
    // inheritance must be on for the helper to get the pipe.
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // Our copy of the write end has to go before reading starts: while it is open, ReadFile would
    // never report the end of the output and the loop below would hang.
    CloseHandle(write);
    EXPECT_TRUE(started) << "cannot start " << helper_.string();
    if (started) {
      std::array<char, 4096> chunk{};
      DWORD got = 0;
      // The output is drained before the wait for the process, since a helper blocked on a full
      // pipe would never exit.
      while (ReadFile(read, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) &&
             got > 0) {
        run.output.append(chunk.data(), got);
      }
      WaitForSingleObject(process.hProcess, INFINITE);
      GetExitCodeProcess(process.hProcess, &run.exitCode);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    CloseHandle(read);
    return run;
  }

  // Checks the id where the shell can read it back; Wine cannot.
  static void ExpectIdWhereReadable(const fs::path& link, const std::wstring& id) {
    // No value means the shell did not give the id back; that is noted in the test report and does
    // not fail the test.
    const std::optional<std::wstring> read = tavio::ReadShortcutAppId(link.wstring());
    if (!read) {
      RecordProperty("read_back", "not supported by this system's shell");
      return;
    }
    EXPECT_EQ(*read, id);
  }

  fs::path helper_;
  fs::path folder_;
};

TEST_F(ShortcutAppIdTest, GivesEachLinkTheIdAndKeepsTheRestOfIt) {
  const fs::path start = MakeLink(L"Tavio.lnk");
  // The accented name checks that a path beyond ASCII reaches the helper intact. Both links are
  // made with the same fields, so one "before" serves for both.
  const fs::path desktop = MakeLink(L"Tavio sul desktop àè.lnk");
  const LinkFields before = Fields(start);

  const HelperRun run = RunHelper({kAppId, start.wstring(), desktop.wstring()});

  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_NE(run.output.find("Melk.Tavio.01_11"), std::string::npos) << run.output;
  EXPECT_EQ(Fields(start), before);
  EXPECT_EQ(Fields(desktop), before);
  ExpectIdWhereReadable(start, kAppId);
  ExpectIdWhereReadable(desktop, kAppId);
}

TEST_F(ShortcutAppIdTest, ALinkThatAlreadyHasTheIdKeepsIt) {
  const fs::path link = MakeLink(L"Tavio.lnk");
  ASSERT_EQ(RunHelper({kAppId, link.wstring()}).exitCode, 0u);
  // Taken after the first run, so the byte comparison shows that a second run with the same id
  // leaves the file unchanged.
  const std::string once = ReadBytes(link);

  const HelperRun again = RunHelper({kAppId, link.wstring()});

  EXPECT_EQ(again.exitCode, 0u) << again.output;
  EXPECT_EQ(ReadBytes(link), once);
}

// A call the helper refuses: every file stays as it was, nothing is created.
struct Refusal {
  const char* name;
  std::vector<std::wstring> arguments;  // "{link}" and "{missing}", "{text}" are files
  DWORD exitCode;
  // A part of the output that must appear, compared byte by byte, accented letters included.
  const char* inOutput;
};

// GoogleTest finds this overload by argument type and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class ShortcutAppIdRefusal : public ShortcutAppIdTest,
                             public ::testing::WithParamInterface<Refusal> {};

// The parameters are built before SetUp has made the folder, so they carry placeholders that are
// replaced here with real paths. Anything else, such as an id, is passed on unchanged.
TEST_P(ShortcutAppIdRefusal, LeavesEveryFileAsItWas) {
  const fs::path link = MakeLink(L"Tavio.lnk");
  const fs::path missing = folder_ / L"manca.lnk";
  const fs::path text = folder_ / L"testo.lnk";
  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // read back below.
  std::ofstream(text, std::ios::binary) << "non sono un collegamento\r\n";
  const std::string linkBefore = ReadBytes(link);
  const std::string textBefore = ReadBytes(text);
  std::vector<std::wstring> arguments;
  for (const std::wstring& argument : GetParam().arguments) {
    if (argument == L"{link}") {
      arguments.push_back(link.wstring());
    } else if (argument == L"{missing}") {
      arguments.push_back(missing.wstring());
    } else if (argument == L"{text}") {
      arguments.push_back(text.wstring());
    } else {
      arguments.push_back(argument);
    }
  }

  const HelperRun run = RunHelper(arguments);

  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
  EXPECT_NE(run.output.find(GetParam().inOutput), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(ReadBytes(text), textBefore);
  // Exit code 1 can come with a good link that did get the id, as in OneGoodOneMissing, so the
  // link's bytes are compared only for code 2.
  if (GetParam().exitCode == 2) {
    EXPECT_EQ(ReadBytes(link), linkBefore);
  }
}

// Code 2 is expected when the call itself is refused, for a bad id or no link; code 1 when the id
// is good but a file cannot be used. The last argument turns each name into the test's name, so
// names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Calls, ShortcutAppIdRefusal,
    ::testing::Values(
        Refusal{"NoLinkGiven", {kAppId}, 2, "uso:"},
        Refusal{"IdWithASpace", {L"Melk Tavio", L"{link}"}, 2, "identità non valida"},
        Refusal{"EmptyId", {L"", L"{link}"}, 2, "identità non valida"},
        Refusal{
            "IdOver128Characters", {std::wstring(129, L'x'), L"{link}"}, 2, "identità non valida"},
        Refusal{"MissingLink", {kAppId, L"{missing}"}, 1, "manca.lnk: collegamento inesistente"},
        Refusal{"TextFileNamedLnk", {kAppId, L"{text}"}, 1, "testo.lnk: collegamento illeggibile"},
        // The good link still gets the id; the exit code tells of the other.
        Refusal{"OneGoodOneMissing", {kAppId, L"{link}", L"{missing}"}, 1, "Tavio.lnk: identità"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Calls the rule directly, without COM or the helper. The length limit is tested on both sides:
// 128 characters pass, 129 do not.
TEST(AppIdRules, AsWindowsSetsThem) {
  EXPECT_TRUE(tavio::IsValidAppId(kAppId));
  EXPECT_TRUE(tavio::IsValidAppId(std::wstring(128, L'x')));
  EXPECT_FALSE(tavio::IsValidAppId(std::wstring(129, L'x')));
  EXPECT_FALSE(tavio::IsValidAppId(L""));
  EXPECT_FALSE(tavio::IsValidAppId(L"Melk Tavio"));
  EXPECT_FALSE(tavio::IsValidAppId(L"Melk\tTavio"));
}

}  // namespace
