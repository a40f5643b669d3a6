// The configuration dialog CDatiGenerali: its template, what it shows, what
// the operator can type, the checks of OK and what is stored.

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>
#include <utility>

#include "app/CommandIds.h"
#include "app/DatiGenerali.h"
#include "app/DesktopFrontEnd.h"
#include "app/DialogUnits.h"
#include "app/MainFrame.h"
#include "config/ConfigData.h"
#include "operations/FrontEnd.h"
#include "tests/app/AppTestSupport.h"

using namespace tavio;
using namespace tavio::test;

namespace {

// Drives a real CDatiGenerali over a ConfigData and checks it from both ends: the controls on
// screen and the fields left in the data. A test usually starts from Defaults(), opens the dialog
// through OpenDialog, enters text with Type or Paste, presses OK or Annulla, and then compares
// data, messages and visibility. The dialog works on the caller's ConfigData itself, so tests that
// expect no change copy it before opening. Controls are found by their numeric id, which is their
// object name. The SMS constants and their warnings belong together: altering a text changes the
// counts quoted in its warning.
ConfigData Defaults() {
  ConfigData data;
  SetDefaults(data);
  // With these two fields set, OK goes through without any message: the POD code has 14
  // characters, under the limit of 15, and there are callers, so the question about none is not
  // asked. The two callers fill edits 1001 and 1002, which leaves 1003 as the first empty one; the
  // paste tests count on that.
  data.PodCode = L"IT001E12345678";
  data.Callers = L"3351234567;3479876543";
  return data;
}

// The dialog over `data`, shown, with its messages recorded.
struct OpenDialog {
  // The dialog is shown, not executed, so control returns to the test while it is open. `data` is
  // taken by reference and must outlive this object, since OK writes into it.
  explicit OpenDialog(ConfigData& data) : messages(frontEnd), dialog(data, frontEnd, L"Tavio") {
    dialog.show();
  }
  // Object names are the decimal ids of the template. An id with no such control gives null, and
  // the tests use the result unchecked, so pass only ids of line edits.
  QLineEdit* Edit(int id) { return dialog.findChild<QLineEdit*>(QString::number(id)); }
  QCheckBox* Check(int id) { return dialog.findChild<QCheckBox*>(QString::number(id)); }
  // click() runs the button's handler before it returns, so messages, visibility and stored data
  // can be checked on the next line. An answer to a question must therefore be queued before the
  // press.
  void Press(int buttonId) { dialog.findChild<QPushButton*>(QString::number(buttonId))->click(); }
  // Replaces the edit's text by keystrokes, so that the limits on typing apply to each character
  // in turn; setText would not go through the keyboard at all.
  void Type(int id, const QString& text) {
    Edit(id)->clear();
    // keyClicks takes ASCII only; an accented letter goes as its own key with its text.
    QString ascii;
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        ascii += c;
        continue;
      }
      // Sends the plain characters gathered so far before the accented one, and leaves `ascii`
      // empty for what follows. For "relè ok" this sends "rel", then è as its own key, and " ok"
      // goes out after the loop.
      QTest::keyClicks(Edit(id), std::exchange(ascii, QString()));
      // Qt's key codes for accented Latin letters are those of the capitals, hence toUpper: è is
      // sent with the code of È. The text argument keeps the letter as written, and that is what
      // the edit inserts.
      QTest::sendKeyEvent(QTest::Click, Edit(id), static_cast<Qt::Key>(c.toUpper().unicode()),
                          QString(c), Qt::NoModifier);
    }
    QTest::keyClicks(Edit(id), ascii);
  }

  // The order of these members matters: the front end and its recorder are built before the dialog
  // that uses them, and are destroyed after it.
  DesktopFrontEnd frontEnd;
  MessageRecorder messages;
  CDatiGenerali dialog;
};

// One expected control. Position and size are in dialog units, turned into pixels by DialogUnits;
// the text is UTF-8; an id of -1 means that the control must have an empty object name.
struct TemplateControl {
  const char* kind;  // button, static, group, edit, check
  int id;            // -1: none
  const char* text;
  int x, y, width, height;
};

// The order is part of the expectation: row i is compared with the i-th child widget of the
// dialog, so a new control needs its row at the same place. The template test also picks the OK
// button, the first static text and the help text by position (0, 3 and last).
const TemplateControl kTemplate103[] = {
    {"button", 1, "OK", 46, 252, 50, 14},
    {"button", 2, "Annulla", 112, 252, 50, 14},
    {"group", -1, "POD e Lista Chiamanti Abilitati", 12, 6, 183, 200},
    {"static", -1, "Codice POD", 43, 20, 60, 8},
    {"edit", 1000, "", 109, 18, 74, 12},
    {"static", -1, "Chiamanti abilitati (CLI)", 24, 45, 79, 8},
    {"edit", 1001, "", 109, 43, 74, 12},
    {"edit", 1002, "", 109, 59, 74, 12},
    {"edit", 1003, "", 109, 75, 74, 12},
    {"edit", 1004, "", 109, 91, 74, 12},
    {"edit", 1005, "", 109, 107, 74, 12},
    {"edit", 1006, "", 109, 123, 74, 12},
    {"edit", 1007, "", 109, 139, 74, 12},
    {"edit", 1008, "", 109, 155, 74, 12},
    {"edit", 1009, "", 109, 171, 74, 12},
    {"edit", 1010, "", 109, 187, 74, 12},
    {"check", 1017, "Ripristino relè alla condizione precedente allo spegnimento", 43, 216, 112,
     18},
    {"group", -1, "Messaggio DISTACCO", 204, 6, 291, 50},
    {"static", -1, "Comando", 210, 19, 42, 8},
    {"edit", 1011, "", 258, 18, 229, 12},
    {"static", -1, "Risposta", 210, 38, 42, 8},
    {"edit", 1012, "", 258, 36, 229, 12},
    {"group", -1, "Messaggio RIPRISTINO", 204, 60, 291, 50},
    {"static", -1, "Comando", 210, 73, 42, 8},
    {"edit", 1013, "", 258, 72, 229, 12},
    {"static", -1, "Risposta", 210, 91, 42, 8},
    {"edit", 1014, "", 258, 90, 229, 12},
    {"group", -1, "Messaggio STATO I/O", 204, 114, 291, 50},
    {"static", -1, "Comando", 210, 128, 42, 8},
    {"edit", 1015, "", 258, 126, 229, 12},
    {"static", -1, "Risposta", 210, 146, 42, 8},
    {"edit", 1016, "", 258, 144, 229, 12},
    {"group", -1, "Messaggio RESET", 204, 168, 291, 50},
    {"static", -1, "Comando", 210, 182, 42, 8},
    {"edit", 1018, "", 258, 180, 229, 12},
    {"static", -1, "Risposta", 210, 200, 42, 8},
    {"edit", 1020, "", 258, 198, 229, 12},
    {"check", 1034, "Messaggi elaborati in modalità case sensitive", 258, 226, 188, 9},
    // Added under the groups: the SMS length warnings, empty while there are none.
    {"static", 1060, "", 204, 236, 291, 9},
    {"static", -1,
     "Per indicare il POD inserire $POD\n"
     "Per indicare lo stato dell'ingresso digitale inserire $IN\n"
     "Per indicare lo stato dell'uscita inserire $OUT\n"
     "Per indicare l'esito del comando di Reset inserire $ESITO",
     258, 246, 186, 33},
};

// Names a widget by its class in the words used by kTemplate103. A control of another class
// becomes "other", which matches no row and so fails the comparison.
QString KindOf(QWidget* widget) {
  if (qobject_cast<QPushButton*>(widget))
    return QStringLiteral("button");
  if (qobject_cast<QCheckBox*>(widget))
    return QStringLiteral("check");
  if (qobject_cast<QGroupBox*>(widget))
    return QStringLiteral("group");
  if (qobject_cast<QLineEdit*>(widget))
    return QStringLiteral("edit");
  if (qobject_cast<QLabel*>(widget))
    return QStringLiteral("static");
  return QStringLiteral("other");
}

QString TextOf(QWidget* widget) {
  // QAbstractButton is the common base of push buttons and check boxes, so this one cast serves
  // both.
  if (auto* button = qobject_cast<QAbstractButton*>(widget))
    return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget))
    return group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    return edit->text();
  if (auto* label = qobject_cast<QLabel*>(widget))
    return label->text();
  return {};
}

// The room a static text or a check box needs to show its text whole.
QSize NeededSize(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    // The box of 65536 pixels a side keeps the text from being wrapped, so only its own line
    // breaks count: the help text is measured as four lines, as wide as the longest.
    return label->fontMetrics()
        .boundingRect(QRect(0, 0, 1 << 16, 1 << 16), 0, label->text())
        .size();
  }
  // A control that wraps its text has no single size. The question is then whether its height is
  // enough at the width it has now, so the width returned is its own and only the height can fail
  // the check.
  if (control->hasHeightForWidth()) {
    return {control->width(), control->heightForWidth(control->width())};
  }
  return control->sizeHint();
}

// The field that edit `id` stores into (1003: the callers).
std::wstring* FieldOf(ConfigData& data, int id) {
  switch (id) {
    case 1000:
      return &data.PodCode;
    case 1003:
      return &data.Callers;
    case 1011:
      return &data.DisconnectCommand;
    case 1012:
      return &data.DisconnectReply;
    case 1013:
      return &data.RestoreCommand;
    case 1014:
      return &data.RestoreReply;
    case 1015:
      return &data.StatusCommand;
    case 1016:
      return &data.StatusReply;
    case 1018:
      return &data.ResetCommand;
    case 1020:
      return &data.ResetReply;
  }
  return nullptr;
}

// Puts `text` at the end of the edit's text the way named: the paste
// shortcut, the context menu's paste, or a drop.
void Paste(QLineEdit* edit, const QString& text, const QString& way) {
  edit->setFocus();
  // Moves the cursor to the end without selecting anything, so a paste adds to the text and does
  // not replace it.
  edit->end(false);
  if (way == QStringLiteral("shortcut")) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(edit, QKeySequence::Paste);
  } else if (way == QStringLiteral("menu")) {
    QGuiApplication::clipboard()->setText(text);
    const QPoint at(edit->width() - 3, edit->height() / 2);
    // The event is delivered directly, and the menu it opens is then looked up as a child of the
    // edit. This works only if the edit opens the menu without waiting for it to close.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &event);
    QMenu* menu = edit->findChild<QMenu*>();
    QVERIFY(menu != nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
      // The action is recognised by its object name or by its English label. Only the beginning of
      // the label is compared, since more text, such as the shortcut, may follow.
      if (action->objectName() == QStringLiteral("edit-paste") ||
          action->text().startsWith(QStringLiteral("&Paste"))) {
        paste = action;
      }
    }
    QVERIFY(paste != nullptr);
    paste->trigger();
    menu->close();
    // Deleted at once, so that no old menu remains as a child of the edit for a later findChild to
    // return.
    delete menu;
  } else {
    QMimeData mime;
    mime.setText(text);
    // A drop goes in at the mouse position, not at the cursor. Three pixels from the right edge is
    // past a text of one character, so the dropped text lands at its end, like the two pastes.
    const QPoint at(edit->width() - 3, edit->height() / 2);  // after the short text
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
  }
}

// 172 septets once $POD is 15 characters and $IN and $OUT one digit.
const QString kStatusReply172 = QStringLiteral(
    "utenza $POD stato - Input=$IN - Output=$OUT - Ingresso 1: porta del quadro aperta, uscita "
    "1: relè chiuso, utenza alimentata. Per il distacco inviare DISTACCO e il POD");
const QString kStatusWarning =
    QStringLiteral("La risposta stato richiede 2 SMS (172 caratteri GSM)");
// À is not in the GSM alphabet, although à, è and ù are, so this one capital turns the whole
// message into UCS-2. It has 29 characters as written and 40 with a POD of 15, which is the number
// quoted in the warning.
const QString kDisconnectUcs2 = QStringLiteral("DISTACCO UTENZA $POD ATTIVITÀ");
const QString kDisconnectWarning = QStringLiteral(
    "Il comando distacco è in UCS-2 per il carattere «À»: al massimo 70 caratteri "
    "per SMS (ora 40, 1 SMS)");

// What the warning line under the groups shows of `text`: as much as fits.
QString Shown(const QLabel* line, const QString& text) {
  return line->fontMetrics().elidedText(text, Qt::ElideRight, line->width());
}

}  // namespace

// QtTest runs each private slot as a test; a slot whose name ends in _data fills the table for the
// test of the same name, which then runs once per row. The tests share no members: each builds its
// own data and dialog, so their order does not matter.
class ConfigDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this once before the first test, so it is in effect for every dialog and
  // application that the tests create.
  void initTestCase() { UsePrivateSettings(); }

  void controlsFollowTheTemplate() {
    ConfigData data;  // empty: the edits show nothing
    OpenDialog open(data);
    // Built from the dialog's own font, so the expected pixels follow whatever font the machine
    // gives it and no fixed sizes are needed here.
    const DialogUnits units(open.dialog.font());
    QCOMPARE(open.dialog.windowTitle(), QStringLiteral("Dati di configurazione"));
    QCOMPARE(open.dialog.size(), units.Size(503, 290));

    QList<QWidget*> controls;
    for (QObject* child : open.dialog.children()) {
      // Children that are windows of their own, such as popups, are left out: they are not
      // controls of the template.
      if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
        controls << widget;
      }
    }
    // Checked before the loop, because the loop uses the same index for both lists.
    QCOMPARE(controls.size(), static_cast<qsizetype>(std::size(kTemplate103)));
    for (qsizetype i = 0; i < controls.size(); ++i) {
      const TemplateControl& expected = kTemplate103[i];
      QWidget* control = controls[i];
      const QString where = QStringLiteral("control %1 (%2)").arg(i).arg(expected.id);
      QVERIFY2(control->isVisible(), qPrintable(where));
      QCOMPARE(KindOf(control), QString::fromUtf8(expected.kind));
      QCOMPARE(control->objectName(), expected.id < 0 ? QString() : QString::number(expected.id));
      if (KindOf(control) != QStringLiteral("edit") || data.PodCode.empty()) {
        QCOMPARE(TextOf(control), QString::fromUtf8(expected.text));
      }
      const QRect place = units.Rect(expected.x, expected.y, expected.width, expected.height);
      const QString kind = KindOf(control);
      if (kind == QStringLiteral("static") || kind == QStringLiteral("check")) {
        // Texts may grow, away from the side they keep to, so that none is cut.
        const QRect actual = control->geometry();
        // A text control may be larger than its template place but must cover it, with the same
        // top. The side it is aligned to stays where it is: a right-aligned label may grow only to
        // the left and downwards, any other only to the right and downwards.
        QVERIFY2(actual.contains(place), qPrintable(where));
        QCOMPARE(actual.top(), place.top());
        // A check box has no alignment property, so it counts as left-aligned.
        const bool right = control->property("alignment").isValid() &&
                           (control->property("alignment").value<Qt::Alignment>() & Qt::AlignRight);
        QCOMPARE(right ? actual.right() : actual.left(), right ? place.right() : place.left());
        QVERIFY2(NeededSize(control).width() <= actual.width(), qPrintable(where));
        QVERIFY2(NeededSize(control).height() <= actual.height(), qPrintable(where));
      } else {
        // Buttons, groups and edits get no such freedom: they must match the template to the
        // pixel.
        QCOMPARE(control->geometry(), place);
      }
    }
    // Static texts are right-aligned beside their edits; the help text is left-aligned.
    QVERIFY(controls[3]->property("alignment").value<Qt::Alignment>() & Qt::AlignRight);
    QVERIFY(controls.back()->property("alignment").value<Qt::Alignment>() & Qt::AlignLeft);
    QVERIFY(qobject_cast<QPushButton*>(controls[0])->isDefault());
  }

  void tabOrderIsTemplateOrder() {
    ConfigData data = Defaults();
    OpenDialog open(data);
    QStringList order;
    QWidget* first = open.dialog.findChild<QPushButton*>(QStringLiteral("1"));
    QWidget* widget = first;
    // The focus chain is a ring, so the walk starts at OK and ends when it is back there. The
    // chain also holds labels, groups and inner widgets; the condition keeps only direct children
    // of the dialog that Tab can reach.
    do {
      if (widget->parentWidget() == &open.dialog && (widget->focusPolicy() & Qt::TabFocus)) {
        order << widget->objectName();
      }
      widget = widget->nextInFocusChain();
    } while (widget != first);
    QCOMPARE(order, QStringList({"1",    "2",    "1000", "1001", "1002", "1003", "1004", "1005",
                                 "1006", "1007", "1008", "1009", "1010", "1017", "1011", "1012",
                                 "1013", "1014", "1015", "1016", "1018", "1020", "1034"}));
  }

  void showsTheConfiguration_data() {
    QTest::addColumn<QString>("callers");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one") << "3351234567" << QStringList({"3351234567"});
    // Empty pieces between separators are skipped and take up no edit, so 456 appears in the
    // second edit and not further down.
    QTest::newRow("separators anywhere") << ";;123;;456;" << QStringList({"123", "456"});
    QTest::newRow("twelve: the first ten")
        << "1;2;3;4;5;6;7;8;9;10;11;12"
        << QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    // Not trimmed, not checked: shown as they are.
    QTest::newRow("as stored") << " 12 ;+39" << QStringList({" 12 ", "+39"});
  }
  void showsTheConfiguration() {
    QFETCH(QString, callers);
    QFETCH(QStringList, shown);
    ConfigData data = Defaults();
    data.Callers = callers.toStdWString();
    OpenDialog open(data);
    for (int i = 0; i < CDatiGenerali::kCallerCount; ++i) {
      // value(i) gives an empty string past the end of the list, so the edits beyond the expected
      // callers must be blank too.
      QCOMPARE(open.Edit(1001 + i)->text(), shown.value(i));
    }
    QCOMPARE(open.Edit(1000)->text(), QStringLiteral("IT001E12345678"));
    const std::pair<int, const std::wstring*> texts[] = {
        {1011, &data.DisconnectCommand}, {1012, &data.DisconnectReply},
        {1013, &data.RestoreCommand},    {1014, &data.RestoreReply},
        {1015, &data.StatusCommand},     {1016, &data.StatusReply},
        {1018, &data.ResetCommand},      {1020, &data.ResetReply},
    };
    for (const auto& [id, text] : texts) {
      QCOMPARE(open.Edit(id)->text(), QString::fromStdWString(*text));
    }
  }

  // Only the exact text "0" means off. Everything else, even an empty value or "00", shows a tick.
  void checkBoxesShowAndStoreTheSwitches_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("any other text") << "sì" << true;
    QTest::newRow("00 is not 0") << "00" << true;
  }
  void checkBoxesShowAndStoreTheSwitches() {
    QFETCH(QString, stored);
    QFETCH(bool, ticked);
    ConfigData data = Defaults();
    data.RestoreRelayState = stored.toStdWString();
    data.CaseSensitive = stored.toStdWString();
    OpenDialog open(data);
    QCOMPARE(open.Check(1017)->isChecked(), ticked);
    QCOMPARE(open.Check(1034)->isChecked(), ticked);
    // OK also normalises the value: "sì" is shown as ticked and comes back as "1", and so does an
    // empty one, although the operator touched nothing.
    open.Press(1);
    QCOMPARE(data.RestoreRelayState, std::wstring(ticked ? L"1" : L"0"));
    QCOMPARE(data.CaseSensitive, std::wstring(ticked ? L"1" : L"0"));

    // Toggled by the operator (a click anywhere on the box, also on its wrapped text).
    ConfigData again = Defaults();
    // One click must give "0" in both fields, so this part also relies on the defaults having both
    // boxes ticked.
    OpenDialog second(again);
    QTest::mouseClick(second.Check(1017), Qt::LeftButton, {},
                      second.Check(1017)->rect().bottomRight() - QPoint(4, 2));
    QTest::mouseClick(second.Check(1034), Qt::LeftButton);
    second.Press(1);
    QCOMPARE(again.RestoreRelayState, std::wstring(L"0"));
    QCOMPARE(again.CaseSensitive, std::wstring(L"0"));
  }

  void whatTheEditsAccept_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Typed characters are judged one by one: the letter, hyphen, blank and plus are dropped and
    // the digits around them stay. A paste with the same characters would be refused as a whole.
    QTest::newRow("caller: digits only") << 1001 << "33a5-1 2+"
                                         << "33512";
    QTest::newRow("caller: 15 at most") << 1010 << "12345678901234567890"
                                        << "123456789012345";
    QTest::newRow("POD: any character") << 1000 << "IT001-E 1"
                                        << "IT001-E 1";
    // The 19 typed characters stop at the fifteenth; the rest have no effect and raise no message.
    QTest::newRow("POD: 15 at most") << 1000 << "IT001E1234567890XYZ"
                                     << "IT001E123456789";
    QTest::newRow("message: no limit of 15") << 1011 << "DISTACCO utenza $POD adesso"
                                             << "DISTACCO utenza $POD adesso";
  }
  void whatTheEditsAccept() {
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    ConfigData data = Defaults();
    OpenDialog open(data);
    open.Type(id, typed);
    QCOMPARE(open.Edit(id)->text(), shown);
  }

  void pastingIntoACallerKeepsTheRules() {
    ConfigData data = Defaults();
    OpenDialog open(data);
    QLineEdit* caller = open.Edit(1003);
    caller->clear();
    // A single character that is not a digit makes the whole paste fail: "+39 335" leaves the edit
    // empty and is not reduced to "39335". The second paste shows that digits alone do go in.
    QGuiApplication::clipboard()->setText(QStringLiteral("+39 335"));
    QTest::keySequence(caller, QKeySequence::Paste);
    QCOMPARE(caller->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("0039335"));
    QTest::keySequence(caller, QKeySequence::Paste);
    QCOMPARE(caller->text(), QStringLiteral("0039335"));
  }

  // Whatever the way of input, only the text before the first CR or LF of
  // what is pasted or dropped goes in; the limits hold all the same.
  void pastedLineBreaksNeverReachAField_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    const QString longValue(40000, QLatin1Char('x'));
    for (const char* way : {"shortcut", "menu", "drop"}) {
      // Returns the new row with its `way` column already filled, so each line below adds only the
      // other three. Every case is thus run for all three ways of input.
      const auto row = [way](const char* name) -> QTestData& {
        return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(way, name))) << way;
      };
      row("POD LF") << 1000 << "a\nb"
                    << "a";
      row("POD CR LF") << 1000 << "a\r\nb"
                       << "a";
      // Over the limit, nothing is kept, not even the first 15 characters: a paste is taken whole
      // or refused.
      row("POD long, over the limit") << 1000 << longValue << "";
      row("caller LF") << 1003 << "1\n2"
                       << "1";
      row("caller CR LF") << 1003 << "1\r\n2"
                          << "1";
      // The cut at the line break comes first and leaves "a", which the digits rule then refuses,
      // so nothing goes in.
      row("caller letters before LF") << 1003 << "a\nb"
                                      << "";
      row("caller long, over the limit") << 1003 << QString(40, QLatin1Char('7')) << "";
      row("message LF") << 1011 << "abc\nrisposta reset =x"
                        << "abc";
      row("message CR LF") << 1020 << "a\r\nb"
                           << "a";
      row("message CR") << 1016 << "a\rb"
                        << "a";
      // 40,000 characters are more than the 32,767 a QLineEdit holds by default, so this passes
      // only if the message edits have a higher limit.
      row("message long") << 1012 << longValue << longValue;
    }
  }
  void pastedLineBreaksNeverReachAField() {
    QFETCH(QString, way);
    QFETCH(int, id);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    ConfigData data = Defaults();
    OpenDialog open(data);
    QLineEdit* edit = open.Edit(id);
    // A caller's edit holds digits only, so its starting text is "1" where the others have "m".
    // `kept` is what must be added after it.
    const QString start = id == 1003 ? QStringLiteral("1") : QStringLiteral("m");
    edit->setText(start);
    Paste(edit, pasted, way);
    QCOMPARE(edit->text(), start + kept);

    ConfigData expected = Defaults();
    if (id == 1003) {
      // The two default callers occupy the first two edits, so 1003 becomes the third entry. For
      // "1\n2" the list ends in ";11": the starting 1 and the 1 before the break.
      expected.Callers += L";" + (start + kept).toStdWString();
    } else {
      *FieldOf(expected, id) = (start + kept).toStdWString();
    }
    open.Press(1);
    QVERIFY(open.messages.Messages().empty());
    // Looks at every text field, not only the one pasted into, so a line break that strayed into
    // another field is found as well.
    for (int field : {1000, 1003, 1011, 1012, 1013, 1014, 1015, 1016, 1018, 1020}) {
      QVERIFY(FieldOf(data, field)->find_first_of(L"\r\n") == std::wstring::npos);
    }
    QVERIFY(data == expected);
  }

  // The other control characters reach an edit only by paste or drop; they
  // are refused whole, as letters are in a caller's edit, also when they
  // stand before a line break that would have been cut.
  void pastedControlCharactersAreRefused_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("pasted");
    for (const char* way : {"shortcut", "menu", "drop"}) {
      const auto row = [way](const char* name) -> QTestData& {
        return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(way, name))) << way;
      };
      row("message TAB") << 1011 << "a\tb";
      row("message ESC") << 1020 << "a\x1B[2Jb";
      row("message DEL") << 1013 << "a\x7F";
      row("message C1 NEL") << 1016 << QStringLiteral("a\u0085b");
      // After the cut at LF, "a\tb" is left and still holds the TAB, so nothing is inserted, not
      // even the "a" before it.
      row("message TAB before LF") << 1018 << "a\tb\nc";
      row("POD TAB") << 1000 << "IT\t1";
      row("caller TAB") << 1003 << "1\t2";
    }
  }
  void pastedControlCharactersAreRefused() {
    QFETCH(QString, way);
    QFETCH(int, id);
    QFETCH(QString, pasted);
    ConfigData data = Defaults();
    OpenDialog open(data);
    QLineEdit* edit = open.Edit(id);
    const QString start = id == 1003 ? QStringLiteral("1") : QStringLiteral("m");
    edit->setText(start);
    Paste(edit, pasted, way);
    // The starting text must be there unchanged: a refused paste may neither add to it nor clear
    // it.
    QCOMPARE(edit->text(), start);
  }

  // What a file holds is shown and stored back as it is: the reader keeps a
  // control character inside a value, and OK does not refuse it.
  void controlCharactersFromAFileSurviveOk() {
    ConfigData data = Defaults();
    data.PodCode = L"IT\t001";
    data.ResetReply = L"utenza $POD\tRESET\x1B";
    // A true copy, taken before the dialog opens, because OK writes into `data` itself. Comparing
    // the whole structure also covers fields the test does not name.
    const ConfigData before = data;
    OpenDialog open(data);
    open.Press(1);
    QVERIFY(open.messages.Messages().empty());
    QVERIFY(data == before);
  }

  // Qt's own limit of 32,767 characters would cut these.
  void longMessagesFromAFileSurviveOk() {
    ConfigData data = Defaults();
    // Both lengths are over 32,767, one in a reply and one in a command. The reply is also
    // measured in the edit, so a text cut on loading is told apart from one cut on storing.
    data.DisconnectReply = std::wstring(65000, L'y');
    data.StatusCommand = std::wstring(40000, L'z');
    const ConfigData before = data;
    OpenDialog open(data);
    QCOMPARE(open.Edit(1012)->text().size(), qsizetype{65000});
    open.Press(1);
    QVERIFY(open.messages.Messages().empty());
    QVERIFY(data == before);
  }

  // The limit of 15 applies to what is typed, not to what is loaded. If it were set as the edit's
  // plain maximum length, Qt would cut the 20 characters to 15 as the dialog opened.
  void aLongerStoredTextIsShownWholeAndCanBeShortened() {
    ConfigData data = Defaults();
    data.PodCode = L"IT001E123456789ABCDE";  // 20 characters, from a file
    OpenDialog open(data);
    QLineEdit* pod = open.Edit(1000);
    QCOMPARE(pod->text(), QStringLiteral("IT001E123456789ABCDE"));
    pod->end(false);
    QTest::keyClick(pod, Qt::Key_X);  // no room for more
    QCOMPARE(pod->text(), QStringLiteral("IT001E123456789ABCDE"));
    // 19 characters are still over 15, yet the edit must accept them: a rule that refused every
    // text over the limit would leave the operator unable to shorten it step by step.
    QTest::keyClick(pod, Qt::Key_Backspace);
    QCOMPARE(pod->text(), QStringLiteral("IT001E123456789ABCD"));
  }

  void okRefusesTextsLongerThan15() {
    ConfigData data = Defaults();
    data.PodCode = L"IT001E123456789ABCDE";
    // The callers are laid out in order, so the 16 digits go into edit 1002, the one that must get
    // the focus later on.
    data.Callers = L"1;1234567890123456";  // the second caller is 16 digits
    const ConfigData before = data;
    OpenDialog open(data);
    open.Edit(1011)->clear();  // a later check would fail too: the limit comes first

    open.Press(1);
    QCOMPARE(open.messages.Messages().size(), std::size_t{1});
    const MessageBoxRequest& message = open.messages.Messages().front();
    QCOMPARE(message.text, std::wstring(L"Non immettere più di 15 caratteri."));
    QCOMPARE(message.caption, std::wstring(L"Tavio"));
    // Only the icon and button bits are compared, and the warning icon must be all there is in
    // them.
    QCOMPARE(message.flags & (kMbIconMask | kMbButtonMask), kMbIconWarning);
    QCOMPARE(open.dialog.focusWidget(), static_cast<QWidget*>(open.Edit(1000)));
    // The whole text is selected, so the operator can replace it by typing straight away.
    QCOMPARE(open.Edit(1000)->selectedText(), open.Edit(1000)->text());
    QVERIFY(open.dialog.isVisible());
    QVERIFY(data == before);

    // The POD code shortened: now the caller edit is the one refused.
    open.Type(1000, QStringLiteral("IT001E12345678"));
    // Forgets the first message, so that the count below is that of the second press alone.
    open.messages.Clear();
    open.Press(1);
    QCOMPARE(open.messages.Messages().size(), std::size_t{1});
    QCOMPARE(open.dialog.focusWidget(), static_cast<QWidget*>(open.Edit(1002)));
    QVERIFY(data == before);
  }

  // The rows stand in the order in which OK makes its checks: first the POD code, then command and
  // reply of each message group.
  void okChecksInOrderAndStoresNothingOnAFailure_data() {
    QTest::addColumn<int>("emptied");
    QTest::addColumn<QString>("message");
    QTest::newRow("POD") << 1000 << "Errore dato POD";
    QTest::newRow("DISTACCO command") << 1011 << "Errore messaggio Comando Distacco";
    QTest::newRow("DISTACCO reply") << 1012 << "Errore messaggio Risposta Distacco";
    QTest::newRow("RIPRISTINO command") << 1013 << "Errore messaggio Comando Ripristino";
    QTest::newRow("RIPRISTINO reply") << 1014 << "Errore messaggio Risposta Ripristino";
    QTest::newRow("STATO command") << 1015 << "Errore messaggio Comando Stato I/O";
    QTest::newRow("STATO reply") << 1016 << "Errore messaggio Risposta Stato I/O";
    QTest::newRow("RESET command") << 1018 << "Errore messaggio Comando Reset";
    QTest::newRow("RESET reply") << 1020 << "Errore messaggio Risposta Reset";
  }
  void okChecksInOrderAndStoresNothingOnAFailure() {
    QFETCH(int, emptied);
    QFETCH(QString, message);
    ConfigData data = Defaults();
    const ConfigData before = data;
    OpenDialog open(data);
    // Every other field changed, so a field stored too early would show.
    open.Type(1000, QStringLiteral("NUOVOPOD"));
    open.Type(1001, QStringLiteral("111"));
    QTest::mouseClick(open.Check(1017), Qt::LeftButton);
    for (int id : {1011, 1012, 1013, 1014, 1015, 1016, 1018, 1020}) {
      open.Type(id, QStringLiteral("nuovo testo"));
    }
    // Emptying a later field too shows that the first failure is reported.
    if (emptied != 1020) {
      // In the row for 1013, for example, both 1013 and 1020 are empty, and only the message for
      // 1013 may appear. The reset reply is checked last, so its own row has no later field to
      // empty.
      open.Edit(1020)->clear();
    }
    open.Edit(emptied)->clear();

    open.Press(1);
    QCOMPARE(open.messages.Messages().size(), std::size_t{1});
    const MessageBoxRequest& shown = open.messages.Messages().front();
    QCOMPARE(QString::fromStdWString(shown.text), message);
    QCOMPARE(shown.caption, std::wstring(L"Tavio"));
    // All the flags are compared here: an OK button, task modal and no icon, unlike the limit
    // message with its warning icon.
    QCOMPARE(shown.flags, kMbOk | kMbTaskModal);
    QVERIFY(open.dialog.isVisible());
    QVERIFY(data == before);

    // Cancel afterwards changes nothing either.
    open.Press(2);
    QVERIFY(!open.dialog.isVisible());
    QVERIFY(data == before);
  }

  // Only a text of no characters counts as missing. Blanks are not trimmed, neither for the check
  // nor when stored.
  void aTextOfOneBlankIsAccepted() {
    ConfigData data = Defaults();
    OpenDialog open(data);
    open.Type(1015, QStringLiteral(" "));
    open.Press(1);
    QVERIFY(open.messages.Messages().empty());
    QCOMPARE(data.StatusCommand, std::wstring(L" "));
  }

  void noCallersAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << kIdNo;
    QTest::newRow("Yes") << kIdYes;
  }
  void noCallersAsksFirst() {
    QFETCH(int, answer);
    ConfigData data = Defaults();
    const ConfigData before = data;
    OpenDialog open(data);
    open.Type(1000, QStringLiteral("NUOVOPOD"));
    for (int id = 1001; id <= 1010; ++id) {
      open.Edit(id)->clear();
    }
    // Queued before the press, because the question is asked and answered while click() is still
    // running.
    open.messages.Answer(answer);
    open.Press(1);

    QCOMPARE(open.messages.Messages().size(), std::size_t{1});
    const MessageBoxRequest& question = open.messages.Messages().front();
    QCOMPARE(question.text,
             std::wstring(L"Nessun chiamante abilitato.\nVuoi proseguire comunque?"));
    QCOMPARE(question.caption, std::wstring(L"Tavio"));
    QCOMPARE(question.flags, kMbIconQuestion | kMbYesNo | kMbTaskModal);
    // Yes stores everything, including the empty list, and closes the dialog. No keeps it open
    // with nothing stored, so the question has to come before the first field is written.
    if (answer == kIdYes) {
      QVERIFY(!open.dialog.isVisible());
      QCOMPARE(data.Callers, std::wstring());
      QCOMPARE(data.PodCode, std::wstring(L"NUOVOPOD"));
    } else {
      QVERIFY(open.dialog.isVisible());
      QVERIFY(data == before);  // not even the POD code
    }
  }

  void callersAreJoinedInControlOrder_data() {
    QTest::addColumn<QList<int>>("edits");
    QTest::addColumn<QString>("stored");
    // Edits left empty in between add no separators. Each edit gets its own id as text, so the
    // stored string shows which edit every entry came from.
    QTest::newRow("1002, 1005, 1009") << QList<int>({1002, 1005, 1009}) << "1002;1005;1009";
    QTest::newRow("one, no separator") << QList<int>({1010}) << "1010";
    QTest::newRow("all ten") << QList<int>(
                                    {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010})
                             << "1001;1002;1003;1004;1005;1006;1007;1008;1009;1010";
  }
  void callersAreJoinedInControlOrder() {
    QFETCH(QList<int>, edits);
    QFETCH(QString, stored);
    ConfigData data = Defaults();
    // Without this, the default callers would already fill 1001 and 1002 and turn up in the stored
    // list.
    data.Callers.clear();
    OpenDialog open(data);
    for (int id : edits) {
      open.Type(id, QString::number(id));
    }
    open.Press(1);
    QVERIFY(open.messages.Messages().empty());
    QCOMPARE(QString::fromStdWString(data.Callers), stored);
  }

  // OK rebuilds the list from the ten edits, so it changes even if the operator touches nothing:
  // "123;;456;" loses its stray separators, and from a list of twelve the last two callers are
  // lost.
  void storedCallersComeBackCleaned() {
    ConfigData data = Defaults();
    data.Callers = L"123;;456;";
    OpenDialog open(data);
    open.Press(1);
    QCOMPARE(data.Callers, std::wstring(L"123;456"));

    data.Callers = L"1;2;3;4;5;6;7;8;9;10;11;12";
    OpenDialog twelve(data);
    twelve.Press(1);
    QCOMPARE(data.Callers, std::wstring(L"1;2;3;4;5;6;7;8;9;10"));
  }

  void okStoresEveryField() {
    ConfigData data = Defaults();
    OpenDialog open(data);
    open.Type(1000, QStringLiteral("IT001E00000009"));
    // Pairs each edit with its field by member pointer, so one table serves both for typing and
    // for reading back. Every text contains its own id, so two swapped fields would not go
    // unnoticed.
    const std::pair<int, std::wstring ConfigData::*> texts[] = {
        {1011, &ConfigData::DisconnectCommand}, {1012, &ConfigData::DisconnectReply},
        {1013, &ConfigData::RestoreCommand},    {1014, &ConfigData::RestoreReply},
        {1015, &ConfigData::StatusCommand},     {1016, &ConfigData::StatusReply},
        {1018, &ConfigData::ResetCommand},      {1020, &ConfigData::ResetReply},
    };
    for (const auto& [id, field] : texts) {
      open.Type(id, QStringLiteral("testo %1 $POD").arg(id));
    }
    open.Press(1);
    QVERIFY(open.messages.Messages().empty());
    QCOMPARE(data.PodCode, std::wstring(L"IT001E00000009"));
    for (const auto& [id, field] : texts) {
      QCOMPARE(QString::fromStdWString(data.*field), QStringLiteral("testo %1 $POD").arg(id));
    }
  }

  void cancelEscapeAndCloseChangeNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Annulla") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
  }
  void cancelEscapeAndCloseChangeNothing() {
    QFETCH(QString, how);
    ConfigData data = Defaults();
    const ConfigData before = data;
    OpenDialog open(data);
    open.Type(1000, QStringLiteral("CAMBIATO"));
    open.Type(1004, QStringLiteral("999"));
    QTest::mouseClick(open.Check(1034), Qt::LeftButton);
    if (how == QStringLiteral("cancel")) {
      open.Press(2);
    } else if (how == QStringLiteral("escape")) {
      // Sent to the edit that was typed into, not to the dialog, so the key has to find its way
      // from the edit to the dialog's cancel.
      QTest::keyClick(open.Edit(1004), Qt::Key_Escape);
    } else {
      open.dialog.close();
    }
    QVERIFY(!open.dialog.isVisible());
    QCOMPARE(open.dialog.result(), static_cast<int>(QDialog::Rejected));
    QVERIFY(data == before);
  }

  // Each text is measured as the operator types it, placeholders at their
  // longest: its warning goes under the groups and into its edit's tooltip,
  // and OK stores the text all the same.
  void smsLengthWarningsFollowTheTyping_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("warning");
    QTest::newRow("reply, two SMS") << 1016 << kStatusReply172 << kStatusWarning;
    QTest::newRow("command, UCS-2 for a capital") << 1011 << kDisconnectUcs2 << kDisconnectWarning;
    // 152 characters as typed, which would fit one SMS. $POD adds 11, $IN and $OUT take off 5, and
    // $ESITO counts as 12 in place of 6, which makes 164.
    QTest::newRow("reply, the placeholders take it over 160")
        << 1020
        << QStringLiteral(
               "Utenza $POD reset $ESITO - Input=$IN - Output=$OUT - Linea verificata "
               "dal dispositivo dopo il riavvio, relè nella condizione precedente "
               "allo spegnimento")
        << QStringLiteral("La risposta reset richiede 2 SMS (164 caratteri GSM)");
    // The boundary case: exactly 160 characters without placeholders, and its è takes a single
    // septet, so one SMS is just enough.
    QTest::newRow("reply of 160: none")
        << 1014
        << QStringLiteral(
               "Utenza riattivata dal gestore dopo il pagamento. Ingresso digitale e "
               "uscita relè letti al momento del ripristino. Per distaccarla inviare "
               "DISTACCO e il suo POD.")
        << QString();
  }
  void smsLengthWarningsFollowTheTyping() {
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(QString, warning);
    ConfigData data = Defaults();
    OpenDialog open(data);
    const auto* line = open.dialog.findChild<QLabel*>(QStringLiteral("1060"));
    QVERIFY(line != nullptr);
    // Empty before any typing, so the default texts need no warning and whatever appears later
    // comes from the typed one.
    QCOMPARE(line->text(), QString());
    open.Type(id, typed);
    QCOMPARE(open.Edit(id)->text(), typed);
    QCOMPARE(open.Edit(id)->toolTip(), warning);
    QCOMPARE(line->toolTip(), warning);
    QCOMPARE(line->text(), Shown(line, warning));
    // A warning is only advice: OK asks nothing, accepts the dialog and stores the text exactly as
    // typed.
    open.Press(1);
    QVERIFY(open.messages.Messages().empty());
    QCOMPARE(open.dialog.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(QString::fromStdWString(*FieldOf(data, id)), typed);
  }

  // The text being edited leads the line; the tooltip lists every warning in
  // the dialog's order, and a text cut back to one SMS loses its warning.
  void theEditedTextsWarningLeadsAndGoesWhenItFits() {
    ConfigData data = Defaults();
    data.DisconnectCommand = kDisconnectUcs2.toStdWString();
    OpenDialog open(data);
    const auto* line = open.dialog.findChild<QLabel*>(QStringLiteral("1060"));
    // This warning is there without any typing: texts loaded from the data are measured when the
    // dialog opens.
    QCOMPARE(line->text(), Shown(line, kDisconnectWarning));
    QCOMPARE(open.Edit(1011)->toolTip(), kDisconnectWarning);

    open.Type(1016, kStatusReply172);
    // The two places differ in order: the line starts with the reply just typed, separated by ";
    // ", while the tooltip keeps the order of the groups, DISTACCO before STATO I/O, one warning
    // per line.
    QCOMPARE(line->text(), Shown(line, kStatusWarning + QStringLiteral("; ") + kDisconnectWarning));
    QCOMPARE(line->toolTip(), kDisconnectWarning + QLatin1Char('\n') + kStatusWarning);

    // Twelve characters off the end, all plain text, bring 172 down to 160, the most that fits one
    // SMS.
    for (int i = 0; i < 12; ++i) {  // 160 septets left
      QTest::keyClick(open.Edit(1016), Qt::Key_Backspace);
    }
    QCOMPARE(open.Edit(1016)->toolTip(), QString());
    QCOMPARE(line->text(), Shown(line, kDisconnectWarning));
    QCOMPARE(line->toolTip(), kDisconnectWarning);
  }

  void enterInAnEditPressesOk() {
    ConfigData data = Defaults();
    OpenDialog open(data);
    open.Type(1012, QStringLiteral("risposta nuova"));
    // The edit gets the key, and the dialog must pass it on to its default button, which is OK.
    QTest::keyClick(open.Edit(1012), Qt::Key_Return);
    QVERIFY(!open.dialog.isVisible());
    QCOMPARE(open.dialog.result(), static_cast<int>(QDialog::Accepted));
    QCOMPARE(data.DisconnectReply, std::wstring(L"risposta nuova"));
  }

  void theMenuCommandEditsTheConfiguration() {
    StartedApp started;
    started.Start();
    // Set up before the command is sent, because OnCommand does not return until the modal dialog
    // is closed; the function given here fills in the dialog and presses OK meanwhile.
    WhenModal<CDatiGenerali>([](CDatiGenerali& dialog) {
      auto* pod = dialog.findChild<QLineEdit*>(QStringLiteral("1000"));
      pod->setText(QStringLiteral("IT001E55555555"));
      dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    started.app->MainWindow()->OnCommand(kCmdEditConfiguration);
    // The new code reaches the open document, although this press of OK also raised the question
    // about no callers: the recorder's answer, not set by this test, lets it go on.
    QCOMPARE(started.app->Document().Data.PodCode, std::wstring(L"IT001E55555555"));
    // The dialog writes no file and leaves the title alone.
    QCOMPARE(started.app->MainWindow()->windowTitle(), QStringLiteral("Nuovo - Tavio"));
    QVERIFY(started.messages->Messages().size() == 1);  // no callers by default: the question
  }
};

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so the moc output has to be included after it.
QTEST_MAIN(ConfigDialogTest)
#include "ConfigDialogTest.moc"
