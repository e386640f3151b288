#pragma once
// The modal choice from a list (the host's InputCombo service): a prompt, a
// drop-down list without free text, and the buttons "OK" and "Abbrechen",
// laid out in dialog units of the dialog's font. GUI thread.

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class TInputComboDialog : public QDialog {
  Q_OBJECT

 public:
  TInputComboDialog(const std::string& Caption, const std::string& Prompt,
                    const std::vector<std::string>& Items, int DefaultIndex,
                    QWidget* Parent = nullptr);

  // The entry chosen; empty unless the dialog was closed with "OK".
  std::string Choice() const;

  QLabel* Prompt = nullptr;
  QComboBox* Combo = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
};

// Runs the dialog, screen-centred; the chosen entry, or an empty text.
std::string RunInputCombo(const std::string& Caption, const std::string& Prompt,
                          const std::vector<std::string>& Items, int DefaultIndex);
