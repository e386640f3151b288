// The menus' shell: which items each program mode shows, and the
// right-click menu, refilled from the menu bar whenever it opens.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <array>
#include <initializer_list>

#include "BoxMenu.h"
#include "WordTables.h"

void TBoxMenu::SetUpMode(int Mode) {
  if (Mode < pmLive || Mode > pmServer) return;
  struct TRow {
    std::initializer_list<QAction*> Items;
    // Shown in live, stream, client and server mode (TProgramMode order).
    std::array<bool, 4> Shown;
  };
  const TRow kTable[] = {
      {{StopEPG1, ResetEPG1, N22, DeleteEPG1, N6}, {true, false, false, false}},
      {{UpdateEPGNow1, SubChannels1->menuAction()}, {false, false, false, false}},
      {{UDPStream1, N4, Compression1->menuAction()}, {true, false, true, false}},
      {{Bouquets1->menuAction(), N2}, {true, false, true, true}},
      {{Audio1->menuAction()}, {true, true, true, false}},
      {{Streams1->menuAction()}, {false, true, false, false}},
      {{KelboOSD1, N3, Telnet2->menuAction()}, {true, false, false, true}},
      {{Fullscreen1, Deinterlace1->menuAction(), N20, Output1->menuAction(), N13,
        VideoAR->menuAction(), VideoCrop->menuAction(), Snapshot, N16, N26},
       {true, true, true, false}},
  };
  for (const TRow& row : kTable)
    for (QAction* item : row.Items) item->setVisible(row.Shown[Mode]);
}

void TBoxMenu::PopupMenuPopup() {
  PopupMenu->clear();
  const QList<QAction*> top = MainMenu->actions();
  // "?" and the hidden "Test" stay out: they are always the last two.
  if (top.size() < 3) return;
  // The top-level entries themselves: each brings its submenu, the items'
  // clicks, ticks, visibility and data as the menu bar has them now.
  // Qt reads a hidden entry as disabled whatever it was set to: a hidden
  // one comes along (hidden, it shows nothing either way).
  for (int i = 0; i < top.size() - 2; ++i)
    if (top[i]->isEnabled() || !top[i]->isVisible()) PopupMenu->addAction(top[i]);
}
