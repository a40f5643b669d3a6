#pragma once

#include <QDialog>
#include <string>
#include <string_view>

class QLabel;

namespace tavio {

// The busy box: a small modeless window without a close box, centred over its
// owner, that says in one or two lines what the tool is doing.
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

 private:
  void CentreOverOwner();

  QWidget* owner_;
  QLabel* textControl_;
};

}  // namespace tavio
