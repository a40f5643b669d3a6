// Naming the COM ports by their adapters, from recorded sysfs and SetupAPI
// properties, and the sysfs reader on a recorded sysfs tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "link/PortNames.h"
#include "tests/support/TempDir.h"

namespace tavio {
namespace {

// One recorded device and what must come of it. The name also becomes part of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct TtyCase {
  const char* name;
  TtyRecord record;
  std::string expectedName;
  std::string expectedIdentity;
};
// googletest finds this by the argument's type, so it must stay in the same namespace as TtyCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const TtyCase& c, std::ostream* out) {
  *out << c.name;
}

class NameFromSysfs : public ::testing::TestWithParam<TtyCase> {};

// The record is turned into a name and identity without touching the file system, so these cases
// need no sysfs tree and cover only the naming rules.
TEST_P(NameFromSysfs, AsByIdNamesIt) {
  const PortAdapter adapter = AdapterFromTty(GetParam().record);
  EXPECT_EQ(adapter.name, GetParam().expectedName);
  EXPECT_EQ(adapter.identity, GetParam().expectedIdentity);
}

// With a serial number the identity is usb:vendor:product:serial:interface; without one it is
// usb-path: and holds the socket instead. Anything not on USB gets dev: and its node. In the
// identity, space and slash become underscores, so "6D8C 39/A5" gives 6D8C_39_A5, while the name
// keeps the original. A missing interface number counts as 00. On the dual FTDI only if01 tells
// the second port from the first. Without a maker the name shows the two ids in its place.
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
  // Empty for a port that is not a COM port; such a record still gets its name and identity.
  std::optional<int> expectedPort;
};
void PrintTo(const SetupApiCase& c, std::ostream* out) {
  *out << c.name;
}

class NameFromSetupApi : public ::testing::TestWithParam<SetupApiCase> {};

// The identity is compared after narrowing the wide path character by character. That equals UTF-8
// only for ASCII, so a case with an accented letter in its instance path would need a real
// conversion here.
TEST_P(NameFromSetupApi, AsTheDeviceManagerNamesIt) {
  const SetupApiCase& c = GetParam();
  const PortAdapter adapter = AdapterFromSetupApi(c.record);
  EXPECT_EQ(adapter.name, c.expectedName);
  // The instance path, as Windows spells it (UTF-8).
  EXPECT_EQ(adapter.identity, std::string(c.record.instanceId.begin(), c.record.instanceId.end()));
  // The number is read from the port name, not from the "(COM7)" inside the friendly name, which
  // may be missing.
  EXPECT_EQ(ComNumberOf(c.record.portName), c.expectedPort);
}

// Without a friendly name the port name stands in, spelled as it was: "com3" stays in small
// letters, yet gives the number 3. COM40 keeps its number here; the limit of 32 is not applied at
// this stage, so that a hint can still name the port.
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
  // Numbers far above 32 are parsed as well; what can be used is decided elsewhere.
  EXPECT_EQ(ComNumberOf(L"COM256"), 256);
  // Port numbers start at 1, so 0 counts as no port.
  EXPECT_EQ(ComNumberOf(L"COM0"), std::nullopt);
  EXPECT_EQ(ComNumberOf(L"COM"), std::nullopt);
  // Everything after COM must be digits: a number followed by other text is refused, not cut off
  // at the first letter.
  EXPECT_EQ(ComNumberOf(L"COM1x"), std::nullopt);
  EXPECT_EQ(ComNumberOf(L"CNCA0"), std::nullopt);
}

TEST(HighPortHint, NamesThePortByItsAdapterAndSaysHowToRenumberIt) {
  // The "(COM40)" that ends the adapter's name is taken off, since the hint already begins with
  // that number.
  EXPECT_EQ(HighPortHint(40, "USB-SERIAL CH340 (COM40)"),
            "COM40 (USB-SERIAL CH340) oltre COM32: in Gestione dispositivi, Proprietà, "
            "Impostazioni della porta, Avanzate, dare all'adattatore un numero da 1 a 32");
  // Without a name the parentheses go too, instead of standing empty.
  EXPECT_TRUE(HighPortHint(33, "").starts_with("COM33 oltre COM32: "));
  // Only the hint's own number is taken off the name. "(COM4)" is not COM45, although the one
  // begins like the other, so it stays.
  EXPECT_TRUE(HighPortHint(45, "Modem (COM4)").starts_with("COM45 (Modem (COM4)) oltre"));
}

// A station's port follows an adapter, not a port's own device node.
TEST(NamesAnAdapter, AUsbAdapterOrAWindowsDeviceButNoDeviceNode) {
  EXPECT_TRUE(NamesAnAdapter("usb:0403:6001:A10K3XYZ:if00"));
  EXPECT_TRUE(NamesAnAdapter("usb-path:1-1.2:1a86:7523:if00"));
  EXPECT_TRUE(NamesAnAdapter("USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&2"));
  // The identities are made by AdapterFromTty instead of written out, so this test follows
  // whatever form that function gives to a device node.
  for (const char* node : {"/dev/ttyS0", "/dev/pts/3"}) {
    TtyRecord withoutUsb;
    // Only the node is set; the test relies on a new TtyRecord not being marked as USB.
    withoutUsb.deviceNode = node;
    EXPECT_FALSE(NamesAnAdapter(AdapterFromTty(withoutUsb).identity)) << node;
  }
  EXPECT_FALSE(NamesAnAdapter(""));
}

TEST(AdapterModel, OnlyForIdentitiesThatHoldTheSocket) {
  // The socket 1-1.2 is dropped and the prefix becomes usb:, so two adapters of one kind in
  // different sockets give the same model.
  EXPECT_EQ(AdapterModel("usb-path:1-1.2:1a86:7523:if00"), "usb:1a86:7523:if00");
  // A serial number names one adapter wherever it is plugged in. The model is then empty, which
  // keeps another of the same make from being taken for it.
  EXPECT_EQ(AdapterModel("usb:0403:6001:A10K3XYZ:if00"), "");
  EXPECT_EQ(AdapterModel("dev:/dev/ttyS0"), "");
  // The last part, with its ampersands, is an instance id that Windows made up and that changes
  // with the socket, so it is cut off. A last part without them, like 6D8C39A55051 below, is the
  // device's own serial number and gives no model.
  EXPECT_EQ(AdapterModel("USB\\VID_1A86&PID_7523\\5&2B7C3F1&0&2"), "USB\\VID_1A86&PID_7523");
  // The model comes out in capitals, so paths that differ only in case give equal models.
  EXPECT_EQ(AdapterModel("usb\\vid_1a86&pid_7523\\6&1&0&4"), "USB\\VID_1A86&PID_7523");
  EXPECT_EQ(AdapterModel("USB\\VID_0483&PID_5740\\6D8C39A55051"), "");
  // Here the serial number is in the middle part, joined with plus signs, so a check of the last
  // part alone would not find it.
  EXPECT_EQ(AdapterModel("FTDIBUS\\VID_0403+PID_6001+A10K3XYZA\\0000"), "");
  EXPECT_EQ(AdapterModel("ACPI\\PNP0501\\1"), "");
  EXPECT_EQ(AdapterModel(""), "");
}

// sysfs and its links are Linux's.
#ifndef _WIN32
namespace fs = std::filesystem;

// A sysfs tree as a machine with an FTDI adapter, a CDC device, a built-in
// UART and a pseudo-terminal has it, reduced to what the reader looks at.
class SysfsTree : public ::testing::Test {
 protected:
  // The line end is written because sysfs attributes end with one. The expected names have none,
  // so the reader must strip it. The stream is a temporary, so the file is closed before the next
  // statement runs.
  void File(const fs::path& path, const std::string& text) {
    fs::create_directories((root_.Path() / path).parent_path());
    std::ofstream(root_.Path() / path) << text << "\n";
  }
  // Mirrors /sys/class/tty, where each entry has a link named device that leads into the device
  // tree. The target directory is made first so that the link resolves when the reader follows it.
  void Tty(const std::string& name, const fs::path& device) {
    fs::create_directories(root_.Path() / device);
    fs::create_directories(ClassTty() / name);
    fs::create_directory_symlink(root_.Path() / device, ClassTty() / name / "device");
  }
  fs::path ClassTty() const { return root_.Path() / "class" / "tty"; }

  test::TempDir root_{"tavio-sysfs"};
};

TEST_F(SysfsTree, TheReaderFindsTheUsbDeviceAboveEachTty) {
  // The last directory, 1-1.2, is the USB device, and its name is the socket. The ids and strings
  // are in it, while the interface number is one level below.
  const fs::path ftdi = "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2";
  File(ftdi / "idVendor", "0403");
  File(ftdi / "idProduct", "6001");
  File(ftdi / "manufacturer", "FTDI");
  File(ftdi / "product", "FT232R USB UART");
  File(ftdi / "serial", "A10K3XYZ");
  File(ftdi / "1-1.2:1.0" / "bInterfaceNumber", "00");
  // The link ends two levels under the USB device, so the reader has to climb: first to 1-1.2:1.0
  // for the interface number, then to 1-1.2 for the ids.
  Tty("ttyUSB0", ftdi / "1-1.2:1.0" / "ttyUSB0");

  const fs::path cdc = "devices/pci0000:00/0000:00:14.0/usb1/1-3";
  File(cdc / "idVendor", "0483");
  File(cdc / "idProduct", "5740");
  File(cdc / "manufacturer", "STMicroelectronics");
  File(cdc / "product", "STM32 Virtual ComPort");
  File(cdc / "serial", "6D8C39A55051");
  File(cdc / "1-3:1.2" / "bInterfaceNumber", "02");
  // The link of a CDC device leads to the interface directory itself, one level less than for
  // ttyUSB0. A reader that climbed a fixed number of steps would miss one of the two.
  Tty("ttyACM0", cdc / "1-3:1.2");

  // The manufacturer and serial files are not there at all. The reader must take them as empty,
  // and the identity then falls back to the socket, 2-4, known only from the directory's name.
  const fs::path ch340 = "devices/pci0000:00/0000:00:14.0/usb2/2-4";
  File(ch340 / "idVendor", "1a86");
  File(ch340 / "idProduct", "7523");
  File(ch340 / "product", "USB2.0-Serial");
  File(ch340 / "2-4:1.0" / "bInterfaceNumber", "00");
  Tty("ttyUSB1", ch340 / "2-4:1.0" / "ttyUSB1");

  // No directory above this one has USB ids, so the climb must end without a find and leave a
  // device that is not on USB.
  Tty("ttyS0", "devices/platform/serial8250");

  struct Case {
    std::string node;
    std::string name;
    std::string identity;
  };
  // /dev/pts/4 has no entry in the tree, so not even the link exists. The reader must still return
  // a record with the node, from which the name and the identity are made.
  for (const Case& c : {
           Case{"/dev/ttyUSB0", "FT232R USB UART (FTDI), n. serie A10K3XYZ",
                "usb:0403:6001:A10K3XYZ:if00"},
           Case{"/dev/ttyACM0", "STM32 Virtual ComPort (STMicroelectronics), n. serie 6D8C39A55051",
                "usb:0483:5740:6D8C39A55051:if02"},
           Case{"/dev/ttyUSB1", "USB2.0-Serial (1a86:7523)", "usb-path:2-4:1a86:7523:if00"},
           Case{"/dev/ttyS0", "/dev/ttyS0", "dev:/dev/ttyS0"},
           Case{"/dev/pts/4", "/dev/pts/4", "dev:/dev/pts/4"},
       }) {
    // Reading and naming are checked as one chain, so a failure here with the recorded cases above
    // passing points to the reader.
    const PortAdapter adapter = AdapterFromTty(ReadTtyRecord(c.node, ClassTty()));
    EXPECT_EQ(adapter.name, c.name) << c.node;
    EXPECT_EQ(adapter.identity, c.identity) << c.node;
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace tavio
