/*
 * Stands in for the serial link, the desktop system and the person answering message boxes while
 * the real application runs. StartedApp builds the application over its link and the fake
 * environment, then hooks a recorder into the application's front end; start-up waits for Start,
 * so a test can first choose ports, answers and dialogs. The environment's callbacks consult
 * FakeSystem's fields on every call, so later changes count too. The port setting helpers go to
 * the settings store directly, and off Windows they need UsePrivateSettings to have run first.
 */
#include "tests/app/AppTestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QSettings>
#include <QTest>
#include <optional>
#include <string>

#include "app/QtText.h"
#include "base/IniText.h"
#include "config/ToolSettings.h"

namespace tavio::test {

// The call is recorded before the outcome is known, so failed attempts show up too: with 5 in
// failingPorts, OpenCOM(5, 115200) records "OpenCOM 5 115200" and returns 0.
int PortLink::OpenCOM(std::uint8_t port, std::uint32_t baud) {
  calls.push_back("OpenCOM " + std::to_string(port) + " " + std::to_string(baud));
  return failingPorts.contains(port) ? 0 : 1;
}

void PortLink::CloseCOM() {
  calls.emplace_back("CloseCOM");
}

// Like the three exchanges below, fails at once, leaving the buffer and count untouched and adding
// nothing to calls.
int PortLink::InviaComando(std::span<char>, std::int32_t&, std::int32_t, std::string_view) {
  return kLinkFailed;
}

int PortLink::LeggiFile(std::span<char>, std::int32_t&, std::int32_t) {
  return kLinkFailed;
}

int PortLink::InviaFile(std::span<char>, std::int32_t&, std::int32_t, std::string_view,
                        std::string_view) {
  return kLinkFailed;
}

int PortLink::InviaFileBin(std::span<char>, std::int32_t&, std::int32_t, std::string_view,
                           std::span<const std::uint8_t>) {
  return kLinkFailed;
}

MessageRecorder::MessageRecorder(DesktopFrontEnd& frontEnd) : frontEnd_(frontEnd) {
  // The hook holds this recorder's address, so the destructor must remove it while the front end
  // still exists.
  frontEnd_.SetMessageBoxHook([this](const MessageBoxRequest& request) {
    // Stored before onShow_ runs, so the action finds this box in Messages(); answers are taken
    // afterwards, so it can still queue the reply to this very box.
    messages_.push_back(request);
    if (onShow_) {
      onShow_(request);
    }
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    return (request.flags & kMbButtonMask) == kMbYesNo ? kIdYes : kIdOk;
  });
}

MessageRecorder::~MessageRecorder() {
  frontEnd_.SetMessageBoxHook({});
}

void UsePrivateSettings() {
  // Static, because QTemporaryDir deletes its folder when destroyed, and the variable must name an
  // existing folder until the program ends.
  static QTemporaryDir folder;
  qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
  // The user's own firmware folder, which the tool also looks in, neither.
  static QTemporaryDir dataFolder;
  qputenv("XDG_DATA_HOME", dataFolder.path().toLocal8Bit());
}

#ifdef _WIN32
void StorePortSetting(int port) {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Melk"),
                     QStringLiteral("Tavio"));
  if (port == 0) {
    settings.remove(QStringLiteral("Settings/SerialPort"));
  } else {
    settings.setValue(QStringLiteral("Settings/SerialPort"), port);
  }
  settings.sync();
}

int StoredPortSetting() {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Melk"),
                     QStringLiteral("Tavio"));
  return settings.value(QStringLiteral("Settings/SerialPort"), 0).toInt();
}
#else
// The settings file is read and written here as the tool does, not through
// QSettings: QSettings keeps the file's text and takes it for unchanged when
// the tool rewrote it within the same millisecond at the same size, and so
// wrote the tool's last change away again.
namespace {

QString SettingsFilePath() {
  return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Melk/Tavio.conf");
}

std::string SettingsText() {
  QFile file(SettingsFilePath());
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

void StorePortSetting(int port) {
  if (port != 0) {
    // A failed QVERIFY returns from this function only; the calling test is marked failed but runs
    // on.
    QVERIFY(WriteSerialPortSetting(port));
    return;
  }
  if (!QFile::exists(SettingsFilePath())) {
    return;  // nothing stored
  }
  // Other settings survive the removal: "[Settings]", "SerialPort=5" and the empty piece after the
  // last newline become "[Settings]" and that empty piece, so the final newline stays.
  QStringList kept;
  for (const QString& line : QString::fromStdString(SettingsText()).split(QLatin1Char('\n'))) {
    if (!line.trimmed().startsWith(QStringLiteral("SerialPort="))) {
      kept << line;
    }
  }
  QSaveFile file(SettingsFilePath());
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(kept.join(QLatin1Char('\n')).toUtf8());
  QVERIFY(file.commit());
}

int StoredPortSetting() {
  // A missing file, a missing key and text that is not a number all come back as 0.
  const std::optional<std::string> value = FindIniValue(SettingsText(), "Settings", "SerialPort");
  return value ? QString::fromStdString(*value).toInt() : 0;
}
#endif

AppEnvironment FakeSystem::Environment() {
  AppEnvironment environment;
  environment.executable = "/opt/tavio/bin/tavio";
  environment.documentsFolder = [this]() -> std::optional<std::filesystem::path> {
    if (documentsFail) {
      return std::nullopt;
    }
    return ToPath(documents.path());
  };
  environment.portScan.devices = [this] {
    if (realPorts) {
      return realPorts->devices();
    }
    // Every port number gets a device name, indexed by the number itself; which ports are present
    // is decided by exists below.
    ComPortTable devices;
    for (int port = 1; port <= kMaxComPort; ++port) {
      devices[static_cast<std::size_t>(port)] = "/dev/ttyFAKE" + std::to_string(port);
    }
    return devices;
  };
  environment.portScan.adapters = [this](const ComPortTable& devices) {
    return realPorts ? realPorts->adapters(devices) : adapters;
  };
  environment.portScan.exists = [this](int port, const std::string& device) {
    return realPorts ? realPorts->exists(port, device) : presentPorts.contains(port);
  };
  environment.portScan.probe = [this](std::span<const FoundPort> ports,
                                      const ProbeRequest& request) {
    if (realPorts) {
      return realPorts->probe(ports, request);
    }
    std::vector<int> numbers;
    for (const FoundPort& port : ports) {
      numbers.push_back(port.number);
    }
    return probe ? probe(numbers, request) : std::vector<PortProbe>();
  };
  environment.runFileDialog = [this](QFileDialog& dialog) {
    return fileDialog ? fileDialog(dialog) : static_cast<int>(QDialog::Rejected);
  };
  return environment;
}

StartedApp::StartedApp() {
  app = std::make_unique<CTavioApp>(link, system.Environment());
  // Hooked before InitInstance, so boxes shown during start-up are recorded and answered.
  messages = std::make_unique<MessageRecorder>(app->Front());
}

void StartedApp::Start() {
  started = app->InitInstance();
}

}  // namespace tavio::test
