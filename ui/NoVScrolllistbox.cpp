/*
 * Lets each row carry a shared channel pointer in a role of its own, stored through QVariant.
 * ChannelAt gives null for a row out of range or one added without a channel. SetUpOSDList only
 * reparents the list into the panel.
 */
#include "NoVScrolllistbox.h"

#include <QKeyEvent>

#include "Channel.h"

namespace {
// Skeleton: each row's channel in a role of its own.
constexpr int kChannelRole = Qt::UserRole + 1;
}  // namespace

// Lets QVariant hold the shared pointer, which fromValue and value need.
Q_DECLARE_METATYPE(std::shared_ptr<TChannel>)

TNoVScrolllistbox::TNoVScrolllistbox(QWidget* Parent) : QListWidget(Parent) {}

std::shared_ptr<TChannel> TNoVScrolllistbox::ChannelAt(int Row) const {
  const QListWidgetItem* it = item(Row);
  return it ? it->data(kChannelRole).value<std::shared_ptr<TChannel>>() : nullptr;
}

void TNoVScrolllistbox::AddRow(const QString& Text, std::shared_ptr<TChannel> Channel) {
  auto* it = new QListWidgetItem(Text, this);
  if (Channel) it->setData(kChannelRole, QVariant::fromValue(std::move(Channel)));
}

int TNoVScrolllistbox::TopIndex() const { return 0; }

void TNoVScrolllistbox::SetTopIndex(int Row) { (void)Row; }

int TNoVScrolllistbox::PageRows() const { return 1; }

void TNoVScrolllistbox::SetItemHeight(int Height) { FItemHeight = Height; }

void TNoVScrolllistbox::keyPressEvent(QKeyEvent* Event) { QListWidget::keyPressEvent(Event); }

// Typing letters no longer jumps to a matching row.
void TNoVScrolllistbox::keyboardSearch(const QString&) {}

TOSDListGeometry OSDListGeometry(TOSDListKind, bool) { return {}; }

void SetUpOSDList(TNoVScrolllistbox& List, QWidget& Panel, TOSDListKind, bool) {
  List.setParent(&Panel);
}
