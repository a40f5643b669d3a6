#include "app/ParametriRegistro.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QThread>
#include <QVBoxLayout>
#include <map>
#include <mutex>

#include "app/QtText.h"
#include "base/PathText.h"
#include "registry/RegistryPlace.h"

namespace tavio {
namespace {

// A password written into the connection string would be stored with the
// settings, in clear: "password=..." or a URI's "user:password@".
bool HoldsPassword(const QString& connection) {
  static const QRegularExpression keyword(QStringLiteral("(^|\\s)password\\s*="),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression uriPassword(QStringLiteral("^postgres(ql)?://[^/@]*:[^/@]*@"),
                                              QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression uriParameter(QStringLiteral("[?&]password="),
                                               QRegularExpression::CaseInsensitiveOption);
  return keyword.match(connection).hasMatch() || uriPassword.match(connection).hasMatch() ||
         uriParameter.match(connection).hasMatch();
}

}  // namespace

CParametriRegistro::CParametriRegistro(const std::wstring& location, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Registro impianti"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("Dove il programma tiene il registro delle unità e dei POD che servono:"),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* grid = new QGridLayout;
  const std::optional<std::filesystem::path> defaultFile = DefaultRegistryPath();
  defaultChoice_ = new QRadioButton(QStringLiteral("&File predefinito di questo computer"), this);
  auto* defaultPath = new QLabel(
      defaultFile ? ToQString(PathToWide(*defaultFile)) : QStringLiteral("(cartella sconosciuta)"),
      this);
  defaultPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fileChoice_ = new QRadioButton(QStringLiteral("A&ltro file:"), this);
  fileEdit_ = new QLineEdit(this);
  browseButton_ = new QPushButton(QStringLiteral("&Sfoglia ..."), this);
  serverChoice_ = new QRadioButton(QStringLiteral("Server &PostgreSQL:"), this);
  serverEdit_ = new QLineEdit(this);
  serverEdit_->setPlaceholderText(QStringLiteral("host=server dbname=tavio user=nome"));
  serverEdit_->setMinimumWidth(serverEdit_->fontMetrics().averageCharWidth() * 50);
  offChoice_ = new QRadioButton(QStringLiteral("&Nessun registro"), this);
  grid->addWidget(defaultChoice_, 0, 0);
  grid->addWidget(defaultPath, 0, 1, 1, 2);
  grid->addWidget(fileChoice_, 1, 0);
  grid->addWidget(fileEdit_, 1, 1);
  grid->addWidget(browseButton_, 1, 2);
  grid->addWidget(serverChoice_, 2, 0);
  grid->addWidget(serverEdit_, 2, 1, 1, 2);
  grid->addWidget(offChoice_, 3, 0);
  layout->addLayout(grid);
  auto* group = new QButtonGroup(this);
  for (QRadioButton* choice : {defaultChoice_, fileChoice_, serverChoice_, offChoice_}) {
    group->addButton(choice);
    connect(choice, &QRadioButton::toggled, this, &CParametriRegistro::Update);
  }
  auto* passwordNote = new QLabel(
      QStringLiteral("La password del server non viene mai memorizzata: il programma la chiede "
                     "una volta per sessione, quando il server la vuole."),
      this);
  passwordNote->setWordWrap(true);
  layout->addWidget(passwordNote);
  problem_ = new QLabel(this);
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #a00000"));
  layout->addWidget(problem_);

  auto* buttons = new QDialogButtonBox(this);
  okButton_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("&Annulla"), QDialogButtonBox::RejectRole);
  okButton_->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (okButton_->isEnabled()) {
      accept();
    }
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The access key of a choice with a field leads on into the field.
  connect(fileChoice_, &QRadioButton::clicked, fileEdit_, [this] { fileEdit_->setFocus(); });
  connect(serverChoice_, &QRadioButton::clicked, serverEdit_, [this] { serverEdit_->setFocus(); });
  connect(browseButton_, &QPushButton::clicked, this, &CParametriRegistro::Browse);
  connect(fileEdit_, &QLineEdit::textChanged, this, &CParametriRegistro::Update);
  connect(serverEdit_, &QLineEdit::textChanged, this, &CParametriRegistro::Update);

  const RegistryLocation parsed = ParseRegistryLocation(location);
  switch (parsed.kind) {
    case RegistryKind::Off:
      offChoice_->setChecked(true);
      break;
    case RegistryKind::Postgres:
      serverChoice_->setChecked(true);
      serverEdit_->setText(Utf8ToQString(parsed.connection));
      break;
    case RegistryKind::Sqlite:
      if (parsed.file.empty()) {
        defaultChoice_->setChecked(true);
      } else {
        fileChoice_->setChecked(true);
        fileEdit_->setText(ToQString(PathToWide(parsed.file)));
      }
      break;
  }
  Update();
}

void CParametriRegistro::Browse() {
  const QString file =
      QFileDialog::getSaveFileName(this, QStringLiteral("File del registro"), fileEdit_->text(),
                                   QStringLiteral("Registro SQLite (*.sqlite);;Tutti File (*)"),
                                   nullptr, QFileDialog::DontConfirmOverwrite);
  if (!file.isEmpty()) {
    fileEdit_->setText(QDir::toNativeSeparators(file));
    fileChoice_->setChecked(true);
  }
}

void CParametriRegistro::Update() {
  fileEdit_->setEnabled(fileChoice_->isChecked());
  browseButton_->setEnabled(fileChoice_->isChecked());
  serverEdit_->setEnabled(serverChoice_->isChecked());
  QString problem;
  if (fileChoice_->isChecked() && fileEdit_->text().trimmed().isEmpty()) {
    problem = QStringLiteral("Indicare il file del registro.");
  } else if (serverChoice_->isChecked()) {
    const QString connection = serverEdit_->text().trimmed();
    if (connection.isEmpty()) {
      problem = QStringLiteral("Indicare la stringa di connessione al server.");
    } else if (ParseRegistryLocation(ToWString(connection)).kind != RegistryKind::Postgres) {
      problem = QStringLiteral(
          "Non è una stringa di connessione PostgreSQL (\"postgresql://...\" oppure "
          "\"host=... dbname=...\").");
    } else if (HoldsPassword(connection)) {
      problem = QStringLiteral(
          "Non scrivere la password nella stringa di connessione: il programma la chiede.");
    }
  }
  problem_->setText(problem);
  okButton_->setEnabled(problem.isEmpty());
}

std::wstring CParametriRegistro::Location() const {
  if (offChoice_->isChecked()) {
    return L"no";
  }
  if (fileChoice_->isChecked()) {
    return ToWString(fileEdit_->text().trimmed());
  }
  if (serverChoice_->isChecked()) {
    return ToWString(serverEdit_->text().trimmed());
  }
  return {};
}

RegistryPasswordPrompt DesktopRegistryPasswordPrompt() {
  struct Remembered {
    std::mutex mutex;
    std::map<std::wstring, std::string> passwords;
  };
  auto remembered = std::make_shared<Remembered>();
  return [remembered](std::wstring_view server) -> std::optional<std::string> {
    const std::lock_guard lock(remembered->mutex);
    if (const auto known = remembered->passwords.find(std::wstring(server));
        known != remembered->passwords.end()) {
      return known->second;
    }
    std::optional<std::string> password;
    const auto ask = [&password, server] {
      bool given = false;
      const QString text = QInputDialog::getText(
          QApplication::activeWindow(), QStringLiteral("Registro impianti"),
          QStringLiteral("Password per il registro su %1:").arg(ToQString(server)),
          QLineEdit::Password, QString(), &given);
      if (given) {
        password = text.toStdString();
      }
    };
    if (QThread::currentThread() == qApp->thread()) {
      ask();
    } else {
      // The registry's thread waits; the window keeps being served meanwhile.
      QMetaObject::invokeMethod(qApp, ask, Qt::BlockingQueuedConnection);
    }
    if (password) {
      remembered->passwords.emplace(server, *password);
    }
    return password;
  };
}

}  // namespace tavio
