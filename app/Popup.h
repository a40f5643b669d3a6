#pragma once

#include <QDialog>
#include <string>
#include <string_view>

class QCloseEvent;
class QLabel;

namespace tavio {

// The busy box: a small modeless window without a close box, centred over its
// owner, that says in one or two lines what the tool is doing. Only the
// operation that showed it removes it (by deleting it).
class CPopup final : public QDialog {
  Q_OBJECT

 public:
  // `owner` may be null: the box then stands in the middle of the screen.
  explicit CPopup(QWidget* owner);

  // Sets m_text and shows it in control 1022.
  void SetText(std::wstring_view text);
  // Centres over the owner (over the screen's work area when the owner is
  // hidden or minimised) and shows the box.
  void ShowCentred();

  std::wstring m_text;

  // The box closes only when the operation destroys it: Esc and close
  // requests are ignored.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CentreOverOwner();

  QWidget* owner_;
  QLabel* textControl_;
};

}  // namespace tavio
