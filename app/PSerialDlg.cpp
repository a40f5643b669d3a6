#include "app/PSerialDlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <array>

#include "app/DesktopFrontEnd.h"
#include "app/DialogBuilder.h"
#include "app/QtText.h"
#include "link/DeviceExchange.h"
#include "res/StringTable.h"

namespace tavio {

std::wstring ComPortName(int port) {
  return L"COM" + std::to_wstring(port);
}

int ComPortNumber(std::wstring_view name) {
  for (int port = kMaxComPort; port >= 2; --port) {
    if (name == ComPortName(port)) {
      return port;
    }
  }
  return 1;
}

CPSerialDlg::CPSerialDlg(int portNumber, DeviceExchange& exchange, DesktopFrontEnd& frontEnd,
                         PortScan scan)
    : QDialog(nullptr, ModalDialogFlags()),
      portNumber_(portNumber),
      exchange_(exchange),
      frontEnd_(frontEnd),
      scan_(std::move(scan)) {
  DialogBuilder b(*this, QStringLiteral("Selezione Porta Seriale"), 202, 82);
  QPushButton* ok = b.Button(1019, QStringLiteral("&OK"), 132, 23, 45, 14);
  QPushButton* cancel = b.Button(2, QStringLiteral("&Annulla"), 132, 44, 45, 14);
  b.Static(QStringLiteral("Porta seriale"), Qt::AlignRight, 5, 15, 51, 8);
  portList_ = b.Place(new QComboBox(this), 1021, 61, 13, 46, 88);
  // The template's height is that of the open list; the closed box keeps its own.
  portList_->resize(portList_->width(), portList_->sizeHint().height());
  portList_->setMaxVisibleItems(8);
  portList_->setEditable(false);

  // Neither button is the default one: Enter is handled in keyPressEvent.
  for (QPushButton* button : {ok, cancel}) {
    button->setAutoDefault(false);
  }
  connect(ok, &QPushButton::clicked, this, &CPSerialDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ok->setFocus();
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
  const bool inUsePresent = portNumber_ >= 1 && portNumber_ <= kMaxComPort &&
                            m_portPresent.at(static_cast<std::size_t>(portNumber_ - 1));
  if (!inUsePresent) {
    for (int port = 1; port <= kMaxComPort; ++port) {
      if (m_portPresent.at(static_cast<std::size_t>(port - 1))) {
        m_portName = ComPortName(port);
        break;
      }
    }
  }
  UpdateData(false);
}

void CPSerialDlg::ScanSerialPorts() {
  BusyBox busy(exchange_, BusyOwner::PortDialog, LoadResString(IDS_RICERCA_PORTE));
  portList_->clear();
  // The probes run off this thread: a Bluetooth port whose phone is away
  // holds its open for seconds, and the windows keep painting meanwhile.
  std::array<bool, kMaxComPort> present{};
  frontEnd_.RunBlocking([this, &present] {
    for (int port = 1; port <= kMaxComPort; ++port) {
      present.at(static_cast<std::size_t>(port - 1)) = scan_.isPresent(port);
    }
  });
  for (int port = 1; port <= kMaxComPort; ++port) {
    if (!present.at(static_cast<std::size_t>(port - 1))) {
      continue;
    }
    m_portPresent.at(static_cast<std::size_t>(port - 1)) = true;
    portList_->addItem(ToQString(ComPortName(port)));
    // The device node behind the port, for whoever wonders which one it is.
    if (const auto device = scan_.deviceOf ? scan_.deviceOf(port) : std::nullopt) {
      portList_->setItemData(portList_->count() - 1, QString::fromStdString(*device),
                             Qt::ToolTipRole);
    }
  }
}

void CPSerialDlg::UpdateData(bool saveAndValidate) {
  if (saveAndValidate) {
    m_portName =
        portList_->currentIndex() < 0 ? std::wstring() : ToWString(portList_->currentText());
    return;
  }
  const QString wanted = ToQString(m_portName);
  int selected = -1;
  for (int i = 0; i < portList_->count(); ++i) {
    if (portList_->itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
      selected = i;
      break;
    }
  }
  portList_->setCurrentIndex(selected);
}

void CPSerialDlg::OnOK() {
  UpdateData(true);
  accept();
}

void CPSerialDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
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
