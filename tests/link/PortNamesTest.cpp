// Naming the COM ports by their adapters, from recorded sysfs and SetupAPI
// properties; and telling the probe's answers apart.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "link/PortNames.h"
#include "link/PortProbe.h"

namespace tavio {
namespace {

struct TtyCase {
  const char* name;
  TtyRecord record;
  std::string expectedName;
  std::string expectedIdentity;
};

class NameFromSysfs : public ::testing::TestWithParam<TtyCase> {};

TEST_P(NameFromSysfs, AsByIdNamesIt) {
  const PortAdapter adapter = AdapterFromTty(GetParam().record);
  EXPECT_EQ(adapter.name, GetParam().expectedName);
  EXPECT_EQ(adapter.identity, GetParam().expectedIdentity);
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, NameFromSysfs,
    ::testing::Values(
        TtyCase{"Ch340WithoutMakerOrSerial",
                {"/dev/ttyUSB0", true, "", "USB2.0-Serial", "", "1a86", "7523", "00", "1-1.2"},
                "USB2.0-Serial (1a86:7523)",
                "usb-path:1-1.2:1a86:7523:if00"},
        TtyCase{"FtdiWithSerial",
                {"/dev/ttyUSB1", true, "FTDI", "FT232R USB UART", "A10K3XYZ", "0403", "6001", "00",
                 "3-2"},
                "FT232R USB UART (FTDI), n. serie A10K3XYZ",
                "usb:0403:6001:A10K3XYZ:if00"},
        TtyCase{"SecondPortOfADualFtdi",
                {"/dev/ttyUSB3", true, "FTDI", "Dual RS232", "FT5ZQ1", "0403", "6010", "01", "1-4"},
                "Dual RS232 (FTDI), n. serie FT5ZQ1",
                "usb:0403:6010:FT5ZQ1:if01"},
        TtyCase{"CdcDeviceWithOddCharactersInItsSerial",
                {"/dev/ttyACM0", true, "STMicroelectronics", "STM32 Virtual ComPort", "6D8C 39/A5",
                 "0483", "5740", "00", "1-3"},
                "STM32 Virtual ComPort (STMicroelectronics), n. serie 6D8C 39/A5",
                "usb:0483:5740:6D8C_39_A5:if00"},
        TtyCase{"UsbWithoutStrings",
                {"/dev/ttyACM1", true, "", "", "", "2c7c", "0125", "", "2-1"},
                "USB 2c7c:0125 (2c7c:0125)",
                "usb-path:2-1:2c7c:0125:if00"},
        TtyCase{"BluetoothPort",
                {.deviceNode = "/dev/rfcomm0",
                 .usb = false,
                 .manufacturer = {},
                 .product = {},
                 .serial = {},
                 .vendorId = {},
                 .productId = {},
                 .interfaceNumber = {},
                 .usbPath = {}},
                "/dev/rfcomm0",
                "dev:/dev/rfcomm0"},
        TtyCase{"BuiltInUart",
                {.deviceNode = "/dev/ttyS0",
                 .usb = false,
                 .manufacturer = {},
                 .product = {},
                 .serial = {},
                 .vendorId = {},
                 .productId = {},
                 .interfaceNumber = {},
                 .usbPath = {}},
                "/dev/ttyS0",
                "dev:/dev/ttyS0"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetupApiCase {
  const char* name;
  SetupApiRecord record;
  std::string expectedName;
  std::optional<int> expectedPort;
};

class NameFromSetupApi : public ::testing::TestWithParam<SetupApiCase> {};

TEST_P(NameFromSetupApi, AsTheDeviceManagerNamesIt) {
  const SetupApiCase& c = GetParam();
  const PortAdapter adapter = AdapterFromSetupApi(c.record);
  EXPECT_EQ(adapter.name, c.expectedName);
  // The instance path, as Windows spells it (UTF-8).
  EXPECT_EQ(adapter.identity, std::string(c.record.instanceId.begin(), c.record.instanceId.end()));
  EXPECT_EQ(ComNumberOf(c.record.portName), c.expectedPort);
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, NameFromSetupApi,
    ::testing::Values(
        SetupApiCase{
            "Ch340",
            {L"USB-SERIAL CH340 (COM7)", L"COM7", L"USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&2"},
            "USB-SERIAL CH340 (COM7)",
            7},
        SetupApiCase{
            "FtdiWithSerial",
            {L"USB Serial Port (COM9)", L"COM9", L"FTDIBUS\\VID_0403+PID_6001+A10K3XYZA\\0000"},
            "USB Serial Port (COM9)",
            9},
        SetupApiCase{
            "CdcDevice",
            {L"Dispositivo seriale USB (COM4)", L"COM4", L"USB\\VID_0483&PID_5740\\6D8C39A55051"},
            "Dispositivo seriale USB (COM4)",
            4},
        SetupApiCase{
            "BluetoothPort",
            {L"Collegamento seriale standard tramite Bluetooth (COM12)", L"COM12",
             L"BTHENUM\\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0000\\7&1D4B6F3C&0&"
             L"000000000000_00000000"},
            "Collegamento seriale standard tramite Bluetooth (COM12)",
            12},
        SetupApiCase{"BuiltInUart",
                     {L"Porta di comunicazione (COM1)", L"COM1", L"ACPI\\PNP0501\\1"},
                     "Porta di comunicazione (COM1)",
                     1},
        SetupApiCase{"AdapterAbove32",
                     {L"USB-SERIAL CH340 (COM40)", L"COM40", L"USB\\VID_1A86&PID_7523\\5&11&0&1"},
                     "USB-SERIAL CH340 (COM40)",
                     40},
        SetupApiCase{"NoFriendlyName", {L"", L"com3", L"ROOT\\PORTS\\0000"}, "com3", 3},
        SetupApiCase{"ParallelPort",
                     {L"Porta stampante ECP (LPT1)", L"LPT1", L"ACPI\\PNP0401\\4&2F&0"},
                     "Porta stampante ECP (LPT1)",
                     std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComNumberOf, OnlyComAndANumber) {
  EXPECT_EQ(ComNumberOf(L"COM256"), 256);
  EXPECT_EQ(ComNumberOf(L"COM0"), std::nullopt);
  EXPECT_EQ(ComNumberOf(L"COM"), std::nullopt);
  EXPECT_EQ(ComNumberOf(L"COM1x"), std::nullopt);
  EXPECT_EQ(ComNumberOf(L"CNCA0"), std::nullopt);
}

TEST(HighPortHint, NamesThePortByItsAdapterAndSaysHowToRenumberIt) {
  EXPECT_EQ(HighPortHint(40, "USB-SERIAL CH340 (COM40)"),
            "COM40 (USB-SERIAL CH340) oltre COM32: in Gestione dispositivi, Proprietà, "
            "Impostazioni della porta, Avanzate, dare all'adattatore un numero da 1 a 32");
  EXPECT_TRUE(HighPortHint(33, "").starts_with("COM33 oltre COM32: "));
  EXPECT_TRUE(HighPortHint(45, "Modem (COM4)").starts_with("COM45 (Modem (COM4)) oltre"));
}

TEST(AdapterModel, OnlyForIdentitiesThatHoldTheSocket) {
  EXPECT_EQ(AdapterModel("usb-path:1-1.2:1a86:7523:if00"), "usb:1a86:7523:if00");
  EXPECT_EQ(AdapterModel("usb:0403:6001:A10K3XYZ:if00"), "");
  EXPECT_EQ(AdapterModel("dev:/dev/ttyS0"), "");
  EXPECT_EQ(AdapterModel("USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&2"), "USB\\VID_1A86&PID_7523");
  EXPECT_EQ(AdapterModel("usb\\vid_1a86&pid_7523\\6&1&0&4"), "USB\\VID_1A86&PID_7523");
  EXPECT_EQ(AdapterModel("USB\\VID_0483&PID_5740\\6D8C39A55051"), "");
  EXPECT_EQ(AdapterModel("FTDIBUS\\VID_0403+PID_6001+A10K3XYZA\\0000"), "");
  EXPECT_EQ(AdapterModel("ACPI\\PNP0501\\1"), "");
  EXPECT_EQ(AdapterModel(""), "");
}

// A CH340 has no serial number: in another USB socket it has another
// instance path, and Windows gives it another COM number.
TEST(FindAdapterPort, AnAdapterWithoutSerialFoundInAnotherSocketWhenItIsTheOnlyOne) {
  const std::string remembered = "USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&2";
  std::map<int, PortAdapter> adapters = {
      {1, {"Porta di comunicazione (COM1)", "ACPI\\PNP0501\\1"}},
      {8, {"USB-SERIAL CH340 (COM8)", "USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&4"}},
  };
  EXPECT_EQ(FindAdapterPort(adapters, remembered), 8);
  adapters[11] = {"USB-SERIAL CH340 (COM11)", "USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&1"};
  EXPECT_EQ(FindAdapterPort(adapters, remembered), std::nullopt);
  // The adapter itself is preferred to one of its kind.
  adapters[12] = {"USB-SERIAL CH340 (COM12)", remembered};
  EXPECT_EQ(FindAdapterPort(adapters, remembered), 12);

  const std::map<int, PortAdapter> onLinux = {
      {2, {"USB2.0-Serial (1a86:7523)", "usb-path:1-4:1a86:7523:if00"}},
      {3, {"FT232R USB UART (FTDI), n. serie B", "usb:0403:6001:B:if00"}},
  };
  EXPECT_EQ(FindAdapterPort(onLinux, "usb-path:1-1.2:1a86:7523:if00"), 2);
  // With a serial number only that adapter will do.
  EXPECT_EQ(FindAdapterPort(onLinux, "usb:0403:6001:A:if00"), std::nullopt);
}

TEST(FindAdapterPort, TheLowestUsablePortWithTheIdentity) {
  const std::map<int, PortAdapter> adapters = {
      {3, {"a", "usb:0403:6001:X:if00"}},
      {9, {"b", "usb:1a86:7523:Y:if00"}},
      {12, {"c", "usb:1a86:7523:Y:if00"}},
      {40, {"d", "usb:0483:5740:Z:if00"}},
      {5, {"e", ""}},
  };
  EXPECT_EQ(FindAdapterPort(adapters, "usb:1a86:7523:Y:if00"), 9);
  EXPECT_EQ(FindAdapterPort(adapters, "usb:0403:6001:X:if00"), 3);
  EXPECT_EQ(FindAdapterPort(adapters, "usb:0483:5740:Z:if00"), std::nullopt);  // above 32
  EXPECT_EQ(FindAdapterPort(adapters, ""), std::nullopt);
  EXPECT_EQ(FindAdapterPort(adapters, "usb:0403:6001:X:if01"), std::nullopt);
}

struct ReplyCase {
  const char* name;
  std::string received;
  ProbeAnswer expected;
};

class ProbeReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ProbeReply, IsClassified) {
  EXPECT_EQ(ClassifyProbeReply(GetParam().received), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProbeReply,
    ::testing::Values(ReplyCase{"Ok", "OK\r\n", ProbeAnswer::kScriptMode},
                      ReplyCase{"OkAfterEcho", "vivo\r\r\nOK\r\n", ProbeAnswer::kScriptMode},
                      ReplyCase{"Error", "\r\nERROR\r\n", ProbeAnswer::kAtMode},
                      ReplyCase{"ErrorAfterEcho", "vivo\rERROR\r\n", ProbeAnswer::kAtMode},
                      ReplyCase{"CmeError", "+CME ERROR: 4\r\n", ProbeAnswer::kAtMode},
                      ReplyCase{"Nothing", "", ProbeAnswer::kSilent},
                      ReplyCase{"OnlyTheEcho", "vivo\r", ProbeAnswer::kSilent},
                      ReplyCase{"Noise", "\x8f\xe2q#\xfa", ProbeAnswer::kNoise},
                      ReplyCase{"OkInsideALine", "BOOK\r\n", ProbeAnswer::kNoise},
                      ReplyCase{"OkCutOff", "OK", ProbeAnswer::kNoise},
                      ReplyCase{"Flood", std::string(300, 'x'), ProbeAnswer::kNoise}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SingleScriptModePort, OnlyWhenExactlyOneAnswered) {
  const PortProbe script3{3, ProbeAnswer::kScriptMode, {}};
  const PortProbe script8{8, ProbeAnswer::kScriptMode, {}};
  const PortProbe at5{5, ProbeAnswer::kAtMode, {}};
  const PortProbe busy6{6, ProbeAnswer::kBusy, {}};
  EXPECT_EQ(SingleScriptModePort(std::vector{at5, script3, busy6}), 3);
  EXPECT_EQ(SingleScriptModePort(std::vector{script3, at5, script8}), std::nullopt);
  EXPECT_EQ(SingleScriptModePort(std::vector{at5, busy6}), std::nullopt);
  EXPECT_EQ(SingleScriptModePort(std::vector<PortProbe>{}), std::nullopt);
}

}  // namespace
}  // namespace tavio
