// A device command whose registry cannot be reached: its records wait in the
// registry's outbox and are written by the next command that opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "base/UserName.h"
#include "config/ConfigData.h"
#include "registry/RegistryOutbox.h"
#include "tests/cli_device/CliRun.h"
#include "tests/support/FileText.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace tavio::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CliRegistryOutbox, AnOperationRecordedWhileTheRegistryIsOutOfReachIsWrittenLater) {
  const TempDir scratch("tavio-cli-registry-outbox");
  // The registry's place holds something else for now (a drive not yet
  // mounted, a file being restored).
  const fs::path registry = scratch.Path() / "registro.sqlite";
  std::ofstream(registry, std::ios::binary) << "non ancora il registro\n";
  ConfigData data = Defaults();
  data.PodCode = L"IT001E66667777";
  data.Callers = L"3331112222";
  const fs::path config = scratch.Path() / "nuova.txt";
  std::ofstream(config, std::ios::binary) << ConfigTextOf(data);
  SimProcess sim({"--fast"});
  const CliResult sent =
      RunCli({"send-config", "--device", sim.DevicePath(), config.string(), "--backup",
              (scratch.Path() / "copie").string(), "--registry", registry.string()},
             scratch.Path(), 60);
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_TRUE(Has(sent.err, "Registro non raggiungibile: ")) << sent.err;
  const RegistryOutbox outbox(scratch.Path() / "registro.sqlite.in-attesa.txt");
  EXPECT_EQ(outbox.Pending().pending.size(), 3u) << "the operation, its configuration and its copy";

  // The registry is back: the next command that opens it writes them first.
  fs::remove(registry);
  const CliResult history =
      RunCli({"registry", "history", "IT001E66667777", "--registry", registry.string()},
             scratch.Path(), 60);
  EXPECT_EQ(history.exitCode, 0) << history.err;
  EXPECT_TRUE(Has(history.out, "Configurazione inviata  ")) << history.out;
  EXPECT_TRUE(Has(history.out, "Copia di sicurezza  ")) << history.out;
  EXPECT_TRUE(Has(history.out,
                  "    Invio dati configurazione: Invio configurazione eseguito con "
                  "successo\n    copia: senza-POD_"))
      << history.out;
  EXPECT_TRUE(Has(history.out, "banco " + WideToUtf8(SystemMachineName()) + " " + sim.DevicePath()))
      << history.out;
  EXPECT_TRUE(outbox.Pending().pending.empty());
  // Opened again, nothing is written twice.
  const CliResult again =
      RunCli({"registry", "history", "IT001E66667777", "--registry", registry.string()},
             scratch.Path(), 60);
  EXPECT_EQ(again.out, history.out);
}

}  // namespace
}  // namespace tavio::test
