#include "app/PSerialDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "app/DesktopFrontEnd.h"
#include "app/DialogBuilder.h"
#include "app/QtText.h"
#include "operations/DeviceExchange.h"
#include "link/PortProbe.h"
#include "res/StringTable.h"

namespace tavio {
namespace {

// Where a list item keeps its adapter's name and the search's answer.
constexpr int kDetailRole = Qt::UserRole + 1;

// Paints each item of the open list as "COMk" and its details, while the
// item's text stays "COMk" for the data exchange.
class PortItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Only the painted text is extended. itemText() still returns "COMk", which UpdateData compares
  // and saves.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (const QString detail = index.data(kDetailRole).toString(); !detail.isEmpty()) {
      option->text += QStringLiteral("   ") + detail;
    }
  }
};

}  // namespace

std::wstring ComPortName(int port) {
  return L"COM" + std::to_wstring(port);
}

int ComPortNumber(std::wstring_view name) {
  // Whole names are compared, so "COM12" gives 12, while "com12" and "COM012" fall through to 1. A
  // caller cannot tell COM1 from a text that was not recognized.
  for (int port = kMaxComPort; port >= 2; --port) {
    if (name == ComPortName(port)) {
      return port;
    }
  }
  return 1;
}

CPSerialDlg::CPSerialDlg(int portNumber, DeviceExchange& exchange, DesktopFrontEnd& frontEnd,
                         PortScan scan, Link* inUseLink)
    : QDialog(nullptr, ModalDialogFlags()),
      portNumber_(portNumber),
      exchange_(exchange),
      frontEnd_(frontEnd),
      finder_(std::move(scan)),
      inUseLink_(inUseLink) {
  DialogBuilder b(*this, QStringLiteral("Selezione Porta Seriale"), 202, 82);
  QPushButton* ok = b.Button(1019, QStringLiteral("&OK"), 132, 23, 45, 14);
  QPushButton* cancel = b.Button(2, QStringLiteral("&Annulla"), 132, 44, 45, 14);
  b.Static(QStringLiteral("Porta seriale"), Qt::AlignRight, 5, 15, 51, 8);
  portList_ = b.Place(new QComboBox(this), 1021, 61, 13, 46, 88);
  // The template's height is that of the open list; the closed box keeps its own.
  portList_->resize(portList_->width(), portList_->sizeHint().height());
  portList_->setMaxVisibleItems(8);
  portList_->setEditable(false);
  portList_->setItemDelegate(new PortItemDelegate(portList_));
  // Below the list: the selected port's name and answer, then what the
  // search found; "Cerca" above the two buttons of the template.
  portName_ = b.Place(new QLabel(this), kIdPortName, 5, 31, 122, 26);
  searchResult_ = b.Place(new QLabel(this), kIdSearchResult, 5, 58, 192, 24);
  for (QLabel* label : {portName_, searchResult_}) {
    // Adapter names and answers come from outside the dialog and are shown literally, not as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  QPushButton* search = b.Button(kIdSearchButton, QStringLiteral("&Cerca"), 132, 4, 45, 14);
  search->setToolTip(QStringLiteral(
      "Chiede a ogni porta se il Tavio risponde (invia solo \"vivo\") e seleziona la porta "
      "su cui risponde in modalità Script"));
  okButton_ = ok;
  cancelButton_ = cancel;
  searchButton_ = search;

  // No button is the default one: Enter is handled in keyPressEvent.
  for (QPushButton* button : {ok, cancel, search}) {
    button->setAutoDefault(false);
  }
  connect(ok, &QPushButton::clicked, this, &CPSerialDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(search, &QPushButton::clicked, this, &CPSerialDlg::OnSearch);
  // The first item added to an empty list becomes current at once, before UpdateItem has given it
  // details. This signal alone would therefore leave the label blank, and the callers also use
  // ShowSelectedPort directly.
  connect(portList_, &QComboBox::currentIndexChanged, this, &CPSerialDlg::ShowSelectedPort);
  ok->setFocus();
  // Registers the dialog as the owner for its busy boxes. The destructor withdraws it, so that the
  // front end keeps no pointer to a destroyed dialog.
  frontEnd_.SetOwner(BusyOwner::PortDialog, this);
}

CPSerialDlg::~CPSerialDlg() {
  frontEnd_.SetOwner(BusyOwner::PortDialog, nullptr);
}

int CPSerialDlg::DoModal() {
  OnInitDialog();
  return exec();
}

void CPSerialDlg::OnInitDialog() {
  ScanSerialPorts();
  // The range test comes first because at() throws outside the array; port k sits at index k - 1.
  const bool inUsePresent = portNumber_ >= 1 && portNumber_ <= kMaxComPort &&
                            m_portPresent.at(static_cast<std::size_t>(portNumber_ - 1));
  // If the port in use is gone, the lowest present one is proposed: with port 5 missing and 3 and
  // 7 there, m_portName becomes "COM3". With no port at all it stays unchanged.
  if (!inUsePresent) {
    for (int port = 1; port <= kMaxComPort; ++port) {
      if (m_portPresent.at(static_cast<std::size_t>(port - 1))) {
        m_portName = ComPortName(port);
        break;
      }
    }
  }
  UpdateData(false);
  // Selecting the index that is already current emits no signal, so the label is filled
  // explicitly.
  ShowSelectedPort();
}

void CPSerialDlg::ScanSerialPorts() {
  BusyBox busy(exchange_, BusyOwner::PortDialog, LoadResString(IDS_RICERCA_PORTE));
  ShowPorts(LookUpPorts());
}

tavio::PortList CPSerialDlg::LookUpPorts() {
  // The type needs its namespace here because the member function PortList() hides it inside the
  // class.
  tavio::PortList list;
  // The lambda writes to a local by reference, so this relies on RunBlocking returning only when
  // the work is done.
  frontEnd_.RunBlocking([this, &list] { list = finder_.List(); });
  return list;
}

void CPSerialDlg::ShowPorts(tavio::PortList list) {
  // Read before the list is cleared; 0 stands for no selection, as port numbers start at 1.
  const int selected = portList_->currentIndex() < 0 ? 0 : portList_->currentData().toInt();
  ports_ = std::move(list);
  answers_.clear();
  m_portPresent = {};
  portList_->clear();
  for (const FoundPort& port : ports_.ports) {
    // at() throws for a port number outside 1 to kMaxComPort.
    m_portPresent.at(static_cast<std::size_t>(port.number - 1)) = true;
    portList_->addItem(ToQString(ComPortName(port.number)), port.number);
    // Has to follow addItem, since UpdateItem finds the item by its port number.
    UpdateItem(port.number);
  }
  // If the earlier port has vanished, the selection stays on the first item, which the combo box
  // chose by itself.
  if (const int index = portList_->findData(selected); selected != 0 && index >= 0) {
    portList_->setCurrentIndex(index);
  }
  FitListWidth();
  ShowHighPorts();
}

void CPSerialDlg::FitListWidth() {
  // The open list is as wide as its widest item, names and answers included.
  int widest = 0;
  for (int i = 0; i < portList_->count(); ++i) {
    // The gap has to match the one PortItemDelegate paints, or the measured width would be off.
    const QString shown = portList_->itemText(i) + QStringLiteral("   ") +
                          portList_->itemData(i, kDetailRole).toString();
    widest = std::max(widest, portList_->fontMetrics().horizontalAdvance(shown));
  }
  portList_->view()->setMinimumWidth(widest + 32);
}

void CPSerialDlg::UpdateItem(int port) {
  const int index = portList_->findData(port);
  const auto found = std::ranges::find(ports_.ports, port, &FoundPort::number);
  if (index < 0 || found == ports_.ports.end()) {
    return;
  }
  QStringList details;
  // The device stands in for a missing adapter name. An answered port then reads "name - answer",
  // an unanswered one just "name".
  details << Utf8ToQString(found->adapter.name.empty() ? found->device : found->adapter.name);
  if (const auto answer = answers_.find(port); answer != answers_.end()) {
    details << Utf8ToQString(ProbeAnswerText(answer->second));
  }
  portList_->setItemData(index, details.join(QStringLiteral(" - ")), kDetailRole);
  // The device node behind the port too, for whoever wonders which one it is.
  QStringList tip;
  tip << Utf8ToQString(found->device) << details;
  // Without an adapter name the device would appear twice, as itself and as the first detail.
  tip.removeDuplicates();
  portList_->setItemData(index, tip.join(QStringLiteral("\n")), Qt::ToolTipRole);
}

void CPSerialDlg::ShowSelectedPort() {
  const int index = portList_->currentIndex();
  // The list's single line becomes one line per detail: "name - answer" is shown as "name" above
  // "answer".
  portName_->setText(index < 0 ? QString()
                               : portList_->itemData(index, kDetailRole)
                                     .toString()
                                     .replace(QStringLiteral(" - "), QStringLiteral("\n")));
}

void CPSerialDlg::ShowHighPorts() {
  QStringList hints;
  for (const std::string& hint : HighPortHints(ports_)) {
    hints << Utf8ToQString(hint);
  }
  // Kept apart from the label because OnSearch overwrites the label and appends these hints again.
  highPorts_ = hints.join(QStringLiteral("\n"));
  searchResult_->setText(highPorts_);
  searchResult_->setToolTip(highPorts_);
}

void CPSerialDlg::ShowAnswer(const PortProbe& probe) {
  // Stored first, because UpdateItem reads the answer from answers_. Showing the same probe twice
  // just overwrites it, which OnSearch relies on.
  answers_[probe.port] = probe;
  UpdateItem(probe.port);
  if (portList_->currentData().toInt() == probe.port) {
    ShowSelectedPort();
  }
}

void CPSerialDlg::OnSearch() {
  if (!finder_.CanAsk()) {
    return;
  }
  const std::wstring searching = L"Ricerca del Tavio sulle porte, attendere ...";
  BusyBox busy(exchange_, BusyOwner::PortDialog, searching);
  // The windows are served while the ports answer: nothing here may start
  // a second search or close the dialog meanwhile.
  for (QPushButton* button : {okButton_, cancelButton_, searchButton_}) {
    button->setEnabled(false);
  }
  // Also drops the answers of an earlier search, so each one shown from here on belongs to this
  // run.
  ShowPorts(LookUpPorts());
  DeviceSearch search{ports_, {}};
  if (!ports_.ports.empty()) {
    const std::size_t total = ports_.ports.size();
    // Shared rather than local, because each posted call holds its own reference and does not
    // depend on this function's stack.
    auto answered = std::make_shared<std::size_t>(0);
    ProbeRequest request;
    request.inUsePort = portNumber_;
    request.link = inUseLink_;
    request.onAnswer = [this, total, answered, searching](const PortProbe& probe) {
      // The answer is handed over by Post instead of touching widgets from the asking code.
      // Counting inside the posted call keeps text and number in step: the second of three answers
      // shows "2 di 3 porte".
      frontEnd_.Post([this, probe, total, answered, searching] {
        ShowAnswer(probe);
        ++*answered;
        frontEnd_.SetBusyText(searching + L"\n" + std::to_wstring(*answered) + L" di " +
                              std::to_wstring(total) + L" porte");
      });
    };
    frontEnd_.RunBlocking([&] { search.answers = finder_.Ask(ports_.ports, request); });
    for (const PortProbe& probe : search.answers) {
      ShowAnswer(probe);  // also any whose progress call did not come
    }
    // Measured again because the answers have lengthened the items since ShowPorts.
    FitListWidth();
  }
  for (QPushButton* button : {okButton_, cancelButton_, searchButton_}) {
    button->setEnabled(true);
  }
  busy.Destroy();

  searchResult_->setText(Utf8ToQString(SearchResultText(search)));
  if (ports_.ports.empty()) {
    return;
  }
  // With no device in script mode, or with several, the selection stays where ShowPorts left it.
  if (const auto port = SingleScriptModePort(search.answers)) {
    portList_->setCurrentIndex(portList_->findData(*port));
  }
  // The result text above replaced the hints that ShowPorts had put in the label, so they are
  // added back below it.
  if (!highPorts_.isEmpty()) {
    searchResult_->setText(searchResult_->text() + QStringLiteral("\n") + highPorts_);
  }
  searchResult_->setToolTip(searchResult_->text());
  ShowSelectedPort();
}

void CPSerialDlg::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    // With nothing selected, an empty name is saved.
    m_portName =
        portList_->currentIndex() < 0 ? std::wstring() : ToWString(portList_->currentText());
    return;
  }
  const QString wanted = ToQString(m_portName);
  int selected = -1;
  for (int i = 0; i < portList_->count(); ++i) {
    // The first item that matches wins. If none does, the index stays -1 and the list shows no
    // selection.
    if (portList_->itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
      selected = i;
      break;
    }
  }
  portList_->setCurrentIndex(selected);
}

void CPSerialDlg::OnOK() {
  // The choice has to be saved before accept() ends exec(), as the caller may read m_portName
  // right after.
  UpdateData(true);
  accept();
}

void CPSerialDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter on the cancel button therefore cancels instead of confirming, and click() does nothing
    // on a button disabled during a search. Other keys go to QDialog, where Escape rejects.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
    } else {
      OnOK();
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tavio
