#pragma once
// Small builders of the options dialog's pages: every control gets its
// name as objectName, captions are the texts given. GUI thread.

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "NumEdit.h"
#include "WordTables.h"

// A page of Parent named Name with the tab caption Caption.
inline QWidget* NewPage(QTabWidget* Parent, const char* Name, const char* Caption) {
  auto* page = new QWidget;
  page->setObjectName(Name);
  Parent->addTab(page, QString::fromUtf8(Caption));
  return page;
}

inline QPushButton* NewButton(QWidget* Parent, const char* Name, const char* Caption) {
  auto* button = new QPushButton(QString::fromUtf8(Caption), Parent);
  button->setObjectName(Name);
  return button;
}

inline QCheckBox* NewCheck(QWidget* Parent, const char* Name, const char* Caption) {
  auto* check = new QCheckBox(QString::fromUtf8(Caption), Parent);
  check->setObjectName(Name);
  return check;
}

inline QLineEdit* NewEdit(QWidget* Parent, const char* Name, bool Masked = false) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(Name);
  if (Masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// A numeric edit for whole numbers; EmptyOnZero: the value 0 shows as an
// empty text.
inline TNumEdit* NewNumEdit(QWidget* Parent, const char* Name, bool EmptyOnZero = false) {
  auto* edit = new TNumEdit(Parent);
  edit->setObjectName(Name);
  edit->SetEmptyOnZero(EmptyOnZero);
  return edit;
}

// A drop-down list (no free text) with the words of Items.
inline QComboBox* NewCombo(QWidget* Parent, const char* Name, TWordTable Items = {}) {
  auto* combo = new QComboBox(Parent);
  combo->setObjectName(Name);
  for (std::string_view word : Items)
    combo->addItem(QString::fromUtf8(word.data(), static_cast<int>(word.size())));
  return combo;
}

inline QGroupBox* NewGroup(QWidget* Parent, const char* Name, const char* Caption) {
  auto* group = new QGroupBox(QString::fromUtf8(Caption), Parent);
  group->setObjectName(Name);
  return group;
}

// A form layout for a group or page: labels right of nothing, fields
// growing to the right, tight rows.
inline QFormLayout* NewForm(QWidget* Parent) {
  auto* form = new QFormLayout(Parent);
  form->setContentsMargins(6, 4, 6, 4);
  form->setHorizontalSpacing(6);
  form->setVerticalSpacing(3);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return form;
}

// A label beside a field: "Caption" then the field, in Form.
inline void AddRow(QFormLayout* Form, const char* Caption, QWidget* Field) {
  Form->addRow(QString::fromUtf8(Caption), Field);
}

// A list page's bottom row: the test button with its status label (plain
// text: it shows what a box or server answered), then "Delete" and "New".
struct TTestRow {
  QPushButton* Test = nullptr;
  QLabel* Status = nullptr;
  QPushButton* Delete = nullptr;
  QPushButton* Add = nullptr;
  QHBoxLayout* Layout = nullptr;
};
inline TTestRow NewTestRow(QWidget* Page, const char* TestName, const char* StatusName,
                           const char* DeleteName, const char* AddName) {
  TTestRow row;
  row.Test = NewButton(Page, TestName, "Test");
  row.Status = new QLabel(QStringLiteral("..."), Page);
  row.Status->setObjectName(StatusName);
  row.Status->setTextFormat(Qt::PlainText);
  row.Delete = NewButton(Page, DeleteName, "Delete");
  row.Add = NewButton(Page, AddName, "New");
  row.Layout = new QHBoxLayout;
  row.Layout->addWidget(row.Test);
  row.Layout->addWidget(row.Status, 1);
  row.Layout->addWidget(row.Delete);
  row.Layout->addWidget(row.Add);
  return row;
}
