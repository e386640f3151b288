// The box submenus of "Control".
#include "BoxMenu.h"

#include <QAction>
#include <QMenu>
#include <functional>
#include <map>

#include "BoxWindowSeam.h"
#include "Kelbo.h"
#include "Options.h"
#include "WordTables.h"

void TBoxMenu::BuildPerBoxMenus() {
  // Everything before the fixed items goes; the first build thereby takes
  // the hidden template out, which stays as the source of the copies.
  const QList<QAction*> old = Control1->actions();
  // Every action before the last kControlFixedItems goes. For example, 13 actions (three box
  // submenus and ten fixed items) remove indices 0 to 2, and fewer than ten remove nothing. The
  // template's entry is only removed from the menu, so Kelbo1 and its items live on as the source
  // of the copies.
  for (qsizetype i = 0; i < old.size() - kControlFixedItems; ++i) Control1->removeAction(old[i]);
  for (QMenu* menu : FBoxMenus) delete menu;
  FBoxMenus.clear();
  // Without Options the old submenus are gone and none are built.
  if (!Options) return;

  const int mode = Options->mode;
  const TKelbo* shown = FWindow ? FWindow->CurrentBox() : nullptr;
  // Stream mode always enables the submenus and server mode never does. In live or client mode the
  // window's box must be the chosen one: Index 2 with kelbo_index 2 enables them, while Index 1
  // with kelbo_index 2 does not.
  const bool enabled = mode == pmStream ||
                       (mode != pmServer && shown && shown->Index == Options->kelbo_index);
  using TBoxClick = std::function<void(int Position)>;
  // Template items are matched by their action pointer. Separators and template items not in this
  // map get copies with no click handler.
  const std::map<const QAction*, TBoxClick> clicks = {
      {RebootKELBO1, [this](int P) { FCommands.RebootClick(P); }},
      {StandbyOnOff1, [this](int P) { FCommands.BoxCommandClick(TBoxMenuCommand::Standby, P); }},
      {Shutdown1, [this](int P) { FCommands.BoxCommandClick(TBoxMenuCommand::Shutdown, P); }},
      {WakeUp1, [this](int P) { FCommands.BoxCommandClick(TBoxMenuCommand::WakeUp, P); }},
      {SPTS1, [this](int P) { FCommands.BoxCommandClick(TBoxMenuCommand::SPTS, P); }},
      {Lock1, [this](int P) { FCommands.BoxCommandClick(TBoxMenuCommand::Lock, P); }},
      {Unlock1, [this](int P) { FCommands.BoxCommandClick(TBoxMenuCommand::Unlock, P); }},
  };
  // A checkable item never ticks itself: the command sets the tick.
  auto onClick = [this](QAction* Item, std::function<void()> Run) {
    connect(Item, &QAction::triggered, this, [Item, Run = std::move(Run)](bool Checked) {
      // A checkable action has already toggled before triggered arrives, so setting !Checked
      // undoes it and only the command (through SetSptsTick) changes the tick.
      if (Item->isCheckable()) Item->setChecked(!Checked);
      Run();
    });
  };

  for (int i = 0; i < Options->Boxes.Count(); ++i) {
    const std::shared_ptr<TKelbo> box = Options->Boxes.Get(i);
    const QString name = QString::fromStdString(box->name);
    auto* menu = new QMenu(name, Control1);
    menu->setObjectName(QStringLiteral("Kelbo1_%1").arg(i));
    menu->menuAction()->setCheckable(true);
    // This assumes the box's Index equals its position in Options.Boxes.
    menu->menuAction()->setChecked(shown && shown->Index == i);
    menu->menuAction()->setEnabled(enabled);
    QAction* connectTo = menu->addAction(QStringLiteral("Connect to ") + name);
    connectTo->setObjectName(QStringLiteral("InitLumivo_%1").arg(i));
    onClick(connectTo, [this, i] { FCommands.InitLumivoClick(i); });
    for (QAction* item : Kelbo1->actions()) {
      // Each copy takes the template's text and checkability, and its name gets the box position
      // as a suffix, so "SPTS1" of box 2 becomes "SPTS1_2".
      QAction* copy = item->isSeparator() ? menu->addSeparator() : menu->addAction(item->text());
      copy->setObjectName(item->objectName() + QStringLiteral("_%1").arg(i));
      copy->setCheckable(item->isCheckable());
      if (const auto click = clicks.find(item); click != clicks.end())
        onClick(copy, [Run = click->second, i] { Run(i); });
    }
    // This inserts before the action at index i. Box 0 goes before the first fixed item, which is
    // then at index 1, so box 1 lands after box 0, and the submenus keep their list order ahead of
    // the fixed items.
    Control1->insertMenu(Control1->actions().at(i), menu);
    FBoxMenus.push_back(menu);
  }
}

QMenu* TBoxMenu::BoxSubMenu(int Position) const {
  return Position >= 0 && Position < int(FBoxMenus.size()) ? FBoxMenus[Position] : nullptr;
}

QAction* TBoxMenu::SptsItem(int Position) const {
  // This index depends on the template's item order; inserting or removing a template item shifts
  // it.
  constexpr int kSptsEntry = 7;  // after "Connect to" and the template's first six
  const QMenu* menu = BoxSubMenu(Position);
  // A submenu with eight or fewer actions yields null, as does a position with no submenu.
  if (!menu || menu->actions().size() <= kSptsEntry) return nullptr;
  return menu->actions().at(kSptsEntry);
}

bool TBoxMenu::SptsTicked(int Position) const {
  const QAction* item = SptsItem(Position);
  return item && item->isChecked();
}

bool TBoxMenu::SetSptsTick(int Position, bool On) {
  QAction* item = SptsItem(Position);
  if (!item) return false;
  item->setChecked(On);
  return true;
}

void TBoxMenu::CheckBoxSubMenu(int Position, bool Exclusive) {
  // A Position outside the list ticks nothing: with Exclusive it clears every submenu, and without
  // it nothing changes.
  for (int i = 0; i < int(FBoxMenus.size()); ++i)
    if (i == Position)
      FBoxMenus[i]->menuAction()->setChecked(true);
    else if (Exclusive)
      FBoxMenus[i]->menuAction()->setChecked(false);
}
