#pragma once
// TDropDownCombo: a drop-down list (no free text) that runs DropDown just
// before its list opens, so that the owner can size the list to its
// entries. GUI thread only.

#include <QComboBox>
#include <functional>

class TDropDownCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit TDropDownCombo(QWidget* Parent = nullptr) : QComboBox(Parent) {}

  std::function<void()> DropDown;

  void showPopup() override;
};
