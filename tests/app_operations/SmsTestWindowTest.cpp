// "Prova SMS ...": the unit on tavio-sim, the GSM modem a scripted link of
// the test's own on COM5; the window driven as the operator drives it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>

#include "app/CommandIds.h"
#include "app/ProvaSms.h"
#include "base/CodePage.h"
#include "operations/SafetyNet.h"
#include "tests/app_operations/ToolUnderTest.h"
#include "tests/config/TempFolder.h"
#include "tests/sms/ModemScript.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FileText.h"

namespace tavio::test {
namespace {

// The value is also spelled out as COM5 in the window texts the tests expect, so the two change
// together.
constexpr int kModemPort = 5;
constexpr std::wstring_view kUnitSim = L"+393330000000";  // tavio-sim's own
// Holds the POD that UnitConfig() writes and the input 1 and output 0 that tool_ starts the
// simulator with. Changing one of these alone makes the answer a wrong one.
const std::wstring kRightAnswer = L"utenza IT001E00012345 stato - Input=1 - Output=0";

std::string UnitConfig() {
  return testing_support::UnitConfigText("IT001E00012345", "3331111111;3401234567");
}

// A test first scripts modem_, then calls RunTest once, then checks the window, the journal and
// the recorded calls. The script must be complete before RunTest, because the link leaves the
// fixture when the port is opened.
class SmsTestWindowTest : public ::testing::Test {
 protected:
  SmsTestWindowTest() {
    // The unnamed stream closes at the end of the statement, so the whole configuration is on disk
    // before a test reads the unit.
    std::ofstream(tool_.Sim().StateDir() / "config.txt", std::ios::binary) << UnitConfig();
    tool_.ListPort(kModemPort, "/dev/tavio-test-modem");
    // Hands over the fixture's only link: modem_ is null afterwards, and a second opening in the
    // same test would get a null link.
    tool_.App().SetModemLinkOpener([this](int port, std::wstring&) -> std::unique_ptr<Link> {
      openedPorts_.push_back(port);
      return std::move(modem_);
    });
    // The modem's port and wait as another run left them.
    WriteSmsModemSetting(
        {.port = kModemPort, .timeoutSeconds = 120, .serviceCentre = {}, .ownNumber = {}});
  }

  // Opens the window from its menu item, chooses the wait and presses
  // "Avvia"; returns once the test has ended.
  CProvaSms& RunTest(int timeoutSeconds) {
    tool_.Trigger(kCmdSmsTest);
    CProvaSms* window = tool_.App().SmsTestWindow();
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->PortList()->currentData().toInt(), kModemPort);
    // Replaces the 120 s saved by the constructor, which would otherwise be this run's wait.
    window->TimeoutBox()->setValue(timeoutSeconds);
    // Taken after the window has opened, so that UnitTouched() counts only what the run itself
    // sends to the unit.
    unitCommandsBefore_ = tool_.Commands().size();
    // click() below returns only when the test has ended, so the countdown has to be read from a
    // timer while it runs. Sampling every 100 ms sees a text that changes by the second several
    // times; the set keeps it once.
    QTimer sampler;
    sampler.setInterval(100);
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { countdowns_.insert(window->Countdown().toStdString()); });
    sampler.start();
    const auto start = std::chrono::steady_clock::now();
    window->StartButton()->click();
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(window->Running());
    return *window;
  }

  // A ready modem that takes the send and lists `lists` (each the list of
  // one poll after the send); what it deletes is OK.
  void ScriptModem(const std::vector<std::string>& lists) {
    AnswerReadyModem(*modem_);
    // Replies are used in order: an empty message list before the send, then the send's own
    // result, then the polls.
    modem_->Answer(kLinkDone, CmglReply({})).Answer(kLinkDone, ModemOk("+CMGS: 7"));
    for (const std::string& list : lists) {
      modem_->Answer(kLinkDone, list);
      // A list with a message in it is followed by a delete command, which takes the next reply.
      // One such list therefore needs two replies, an empty list one; without the extra OK the
      // later replies would shift by one.
      if (list.find("+CMGL:") != std::string::npos) {
        modem_->Answer(kLinkDone, ModemOk());
      }
    }
  }

  bool UnitTouched() const { return tool_.Commands().size() != unitCommandsBefore_; }

  std::vector<std::string> Journal() const {
    return JournalLines(JournalFileIn(tool_.DocumentsFolder()));
  }

  ToolUnderTest tool_{{"--input", "1", "--output", "0"}};
  Timeline timeline_;
  // Declared after timeline_, which its initialiser uses: members are built in the order of
  // declaration.
  std::unique_ptr<FakeLink> modem_ = std::make_unique<FakeLink>(timeline_);
  std::vector<int> openedPorts_;
  std::set<std::string> countdowns_;
  std::size_t unitCommandsBefore_ = 0;
  double seconds_ = 0;
};

TEST_F(SmsTestWindowTest, TheRightAnswerShowsOkAndGoesToTheJournal) {
  ScriptModem({CmglReply({{3, DeliverFrom(kUnitSim, kRightAnswer)[0]}})});

  CProvaSms& window = RunTest(30);

  EXPECT_EQ(openedPorts_, std::vector<int>{kModemPort});
  // value() gives an empty string past the end, so a missing line fails its comparison and the
  // test goes on.
  const QStringList lines = window.Lines();
  EXPECT_EQ(lines.value(0), QStringLiteral("Modem su COM5: numero +393401234567, centro servizi "
                                           "+393359609600"));
  EXPECT_EQ(lines.value(1), QStringLiteral("Tavio: SIM +393330000000, POD IT001E00012345, "
                                           "ingresso 1, uscita 0"));
  EXPECT_EQ(lines.value(2), QStringLiteral("Inviato a +393330000000: \"utenza IT001E00012345 "
                                           "stato Input - Output\""));
  EXPECT_EQ(lines.value(3), QString::fromStdWString(L"Risposta: \"" + kRightAnswer + L"\""));
  EXPECT_EQ(lines.value(4), QStringLiteral("Risposta corretta"));
  EXPECT_TRUE(window.Verdict().startsWith(QStringLiteral("Prova SMS: OK (")))
      << window.Verdict().toStdString();
  // Null because the opener moved the link out, which shows that the run really took the scripted
  // modem.
  EXPECT_EQ(modem_, nullptr);

  const std::vector<std::string> journal = Journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_NE(journal.back().find("\"Prova SMS\";\"Prova SMS: OK\""), std::string::npos)
      << journal.back();
  EXPECT_TRUE(tool_.CommandEnabled(kCmdReadConfiguration));
  // The README's picture of the window: TAVIO_SMS_SCREENSHOT=docs/sms-test-window.png.
  if (const QString picture = qEnvironmentVariable("TAVIO_SMS_SCREENSHOT"); !picture.isEmpty()) {
    EXPECT_TRUE(window.grab().save(picture)) << picture.toStdString();
  }
}

TEST_F(SmsTestWindowTest, AModemNotReadyIsToldAndTheUnitIsLeftAlone) {
  // The script ends at the PIN request: the run stops there, before it reads the unit or writes to
  // the journal.
  modem_->Answer(kLinkDone, ModemOk())
      .Answer(kLinkDone, ModemOk())
      .Answer(kLinkDone, ModemOk())
      .Answer(kLinkDone, ModemOk("+CPIN: SIM PIN"));

  CProvaSms& window = RunTest(30);

  EXPECT_EQ(window.Lines(),
            QStringList({QStringLiteral("Modem su COM5 non pronto:"),
                         QStringLiteral("SIM del modem non pronta: la SIM chiede il PIN")}));
  EXPECT_EQ(window.Verdict(), QStringLiteral("Modem su COM5 non pronto:"));
  EXPECT_FALSE(UnitTouched());
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(tool_.CommandEnabled(kCmdReadConfiguration));
}

TEST_F(SmsTestWindowTest, NoAnswerCountsDownThenFails) {
  // Each poll uses up one list, so a longer wait than the 2 s below needs more of them.
  ScriptModem(std::vector<std::string>(6, CmglReply({})));

  CProvaSms& window = RunTest(2);

  // Either text will do, since the sampler may miss one of them.
  EXPECT_TRUE(countdowns_.contains("In attesa della risposta: 2 s") ||
              countdowns_.contains("In attesa della risposta: 1 s"))
      << "no countdown seen";
  EXPECT_TRUE(window.Verdict().startsWith(QStringLiteral("Prova SMS: nessuna risposta entro 2 s")))
      << window.Verdict().toStdString();
  EXPECT_TRUE(UnitTouched());
  // A loose bound, yet well under the saved 120 s, so it also shows that the chosen wait was used.
  EXPECT_LT(seconds_, 30);
}

TEST_F(SmsTestWindowTest, InterrompiEndsTheWait) {
  ScriptModem(std::vector<std::string>(40, CmglReply({})));
  // Pressed once the countdown shows: the command has gone out.
  QTimer press;
  press.setInterval(50);
  QObject::connect(&press, &QTimer::timeout, [this, &press] {
    CProvaSms* window = tool_.App().SmsTestWindow();
    if (!window->Countdown().isEmpty() && window->StopButton()->isEnabled()) {
      window->StopButton()->click();
      press.stop();
    }
  });
  // Started before RunTest, which does not return until the run is over.
  press.start();

  CProvaSms& window = RunTest(60);

  EXPECT_TRUE(window.Verdict().startsWith(
      QStringLiteral("Prova SMS: fermato dall'operatore in attesa della risposta")))
      << window.Verdict().toStdString();
  // Half of the 60 s wait, so the run ended by the button and not by the timeout.
  EXPECT_LT(seconds_, 30);
  EXPECT_TRUE(window.StartButton()->isEnabled());
}

// Interrompi pressed before the send (here while the modem is read): the
// unit is read, and nothing goes out by SMS.
TEST_F(SmsTestWindowTest, InterrompiBeforeTheSendSendsNothing) {
  // The send still has its reply scripted, so a message sent by mistake would go through and show
  // in the timeline.
  ScriptModem({});
  // Pressed as soon as the test runs: the modem is being read.
  QTimer press;
  press.setInterval(0);
  QObject::connect(&press, &QTimer::timeout, [this, &press] {
    CProvaSms* window = tool_.App().SmsTestWindow();
    // The timer can fire before the menu item has made the window, and before "Avvia" is pressed;
    // both are passed over until the run is on.
    if (window != nullptr && window->Running()) {
      window->StopButton()->click();
      press.stop();
    }
  });
  press.start();

  CProvaSms& window = RunTest(60);

  EXPECT_EQ(window.Verdict(), QStringLiteral("Prova SMS: fermato dall'operatore prima dell'invio"));
  // The timeline belongs to the fixture, so the modem's calls can still be searched after the link
  // has been given away.
  EXPECT_FALSE(std::ranges::any_of(timeline_, [](const std::string& call) {
    return call.find("AT+CMGS") != std::string::npos;
  })) << "a message was sent";
}

}  // namespace
}  // namespace tavio::test
