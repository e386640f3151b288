// The channel items of "Bouquets" and "SubChannels", and the audio tracks.
// They follow the window: rebuilt when the box, its bouquet, its channel
// or the channel's stream information change, and emptied for a box whose
// session did not start.
#include <QAction>
#include <QMenu>
#include <memory>
#include <string>

#include "Bouquet.h"
#include "BoxMenu.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelItemStyle.h"
#include "ChannelMenu.h"
#include "DateTime.h"
#include "Kelbo.h"
#include "ListFill.h"
#include "Options.h"
#include "TextHelpers.h"

namespace {

constexpr const char* kBouquetPosition = "bouquetPosition";
constexpr const char* kChannelId = "channelId";
constexpr const char* kPid = "pid";

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// A caption as it is shown: "&" stays "&", no mnemonic.
QString Caption(const std::string& Value) { return Text(Value).replace('&', "&&"); }

QString ProgrammeLine(const TChannelProgram& Program) {
  if (Program.Title.empty()) return {};
  return Text(FormatDateTime("hh:nn", Program.Start) + " " + Program.Title);
}

// The box whose channels the menus show: null before its session started.
TKelbo* StartedBox(TBoxWindowBase* Window) {
  TKelbo* box = Window->CurrentBox();
  return box && !box->NotStarted ? box : nullptr;
}

}  // namespace

void TBoxMenu::RemoveItems(QMenu* Menu, int Keep) {
  const QList<QAction*> actions = Menu->actions();
  for (qsizetype i = Keep; i < actions.size(); ++i) {
    QAction* action = actions[i];
    Menu->removeAction(action);
    if (QMenu* sub = action->menu(); sub && sub->parent() == Menu)
      sub->deleteLater();
    else if (action->parent() == Menu)
      action->deleteLater();
  }
}

void TBoxMenu::FollowWindow() {
  const auto channels = [this] {
    BuildBouquetMenu();
    BuildSubChannelMenu();
  };
  connect(FWindow, &TBoxWindowBase::BoxChanged, this, [this, channels] {
    channels();
    BuildAudioMenu();
  });
  connect(FWindow, &TBoxWindowBase::BouquetChanged, this, channels);
  connect(FWindow, &TBoxWindowBase::ChannelChanged, this, channels);
  connect(FWindow, &TBoxWindowBase::StreamInfoChanged, this, [this] { BuildAudioMenu(); });
  // The audio OSD switches tracks too.
  connect(Audio1, &QMenu::aboutToShow, this, [this] { CheckAudioTrack(); });
}

void TBoxMenu::BuildBouquetMenu() {
  RemoveItems(Bouquets1);
  TKelbo* box = StartedBox(FWindow);
  if (!box || !Options) return;
  // Qt menus have no column breaks: a long menu scrolls. menu_break only
  // keeps its meaning of 0, no channel items at all.
  const std::vector<TMenuEntry> bouquets = box->BuildBouquetMenu(Options->menu_break);
  for (size_t b = 0; b < bouquets.size(); ++b) {
    const TMenuEntry& bouquet = bouquets[b];
    auto* menu = new TChannelMenu(Caption(bouquet.Caption), FChannelStyle, Bouquets1);
    menu->setObjectName(QStringLiteral("Bouquet%1").arg(b));
    menu->menuAction()->setCheckable(true);
    menu->menuAction()->setChecked(bouquet.Checked);
    Bouquets1->addMenu(menu);
    for (const TMenuEntry& entry : bouquet.Children)
      if (entry.Channel) AddChannelItem(menu, *box, entry, static_cast<int>(b));
  }
}

// "SubChannels" shows on the menu bar only while the current bouquet has
// sub-channels.
void TBoxMenu::BuildSubChannelMenu() {
  RemoveItems(SubChannels1);
  SubChannels1->menuAction()->setVisible(false);
  TKelbo* box = StartedBox(FWindow);
  const std::shared_ptr<TBouquet> bouquet = box ? FWindow->CurrentBouquet() : nullptr;
  if (!bouquet) return;
  TMenuFill fill;
  {
    const auto lock = box->LockModel();
    fill = bouquet->BuildSubChannelMenu();
  }
  // The sub-channel the window shows is ticked, as in the channel combo:
  // a zap to a sub-channel leaves the bouquet's LastChannelIndex to the
  // EPG grabber, which moves it only once it notices the change.
  const std::shared_ptr<TChannel> current = FWindow->CurrentChannel();
  for (TMenuEntry& entry : fill.Items) {
    entry.Checked = entry.Channel && entry.Channel == current;
    if (entry.Channel) AddChannelItem(SubChannels1, *box, entry, -1);
  }
  SubChannels1->menuAction()->setVisible(!SubChannels1->actions().isEmpty());
}

void TBoxMenu::AddChannelItem(QMenu* Menu, TKelbo& Box, const TMenuEntry& Entry,
                              int BouquetPosition) {
  QString current, next;
  std::string id;
  {
    const auto lock = Box.LockModel();
    current = ProgrammeLine(Entry.Channel->CurrentProgram);
    next = ProgrammeLine(Entry.Channel->NextProgram);
    id = Entry.Channel->ChannelID;
  }
  QAction* item = Menu->addAction(Caption(Entry.Caption));
  item->setCheckable(true);
  item->setChecked(Entry.Checked);
  // A bouquet's items carry the hint the model gives; a sub-channel's its
  // current programme.
  item->setToolTip(BouquetPosition >= 0 ? Text(Entry.Hint) : current);
  item->setProperty(kBouquetPosition, BouquetPosition);
  item->setProperty(kChannelId, Text(id));
  TChannelMenu::SetChannelTexts(item, Text(Entry.Caption), current, next);
  connect(item, &QAction::triggered, this, [this, item, BouquetPosition, id] {
    item->setChecked(!item->isChecked());
    // The zap rebuilds this menu: it runs once the click is over.
    QMetaObject::invokeMethod(
        this, [this, BouquetPosition, id] { FCommands.Channels1Click(BouquetPosition, id); },
        Qt::QueuedConnection);
  });
}

void TBoxMenu::BuildAudioMenu() {
  RemoveItems(Audio1);
  TKelbo* box = StartedBox(FWindow);
  const std::shared_ptr<TChannel> channel = box ? FWindow->CurrentChannel() : nullptr;
  if (!channel) return;
  TStreamInfo info;
  {
    const auto lock = box->LockModel();
    info = channel->StreamInfo;
  }
  // Each item keeps its own PID: an empty or "0" field is skipped, so
  // positions in the menu and in the PID list differ.
  const int fields = static_cast<int>(QString::fromStdString(info.AudioPIDs).count(',')) + 1;
  for (int position = 0; position < fields; ++position) {
    const int pid = info.AudioPidAt(position);
    if (pid <= 0) continue;
    QAction* item = Audio1->addAction(Caption(GetField(info.AudioNames, ",", position + 1)));
    item->setCheckable(true);
    item->setProperty(kPid, pid);
    item->setEnabled(position == 0 || info.ListAllAudioTracks);
    connect(item, &QAction::triggered, this, [this, item, pid] {
      item->setChecked(!item->isChecked());
      FCommands.Audio1Click(pid);
    });
  }
  CheckAudioTrack();
}

void TBoxMenu::CheckAudioTrack() {
  TKelbo* box = StartedBox(FWindow);
  const std::shared_ptr<TChannel> channel = box ? FWindow->CurrentChannel() : nullptr;
  if (!channel || Audio1->actions().isEmpty()) return;
  int pid = -1;
  {
    const auto lock = box->LockModel();
    pid = channel->StreamInfo.AudioPidAt(channel->StreamInfo.SelectedAudioTrack);
  }
  QAction* checked = Audio1->actions().first();
  for (QAction* item : Audio1->actions())
    if (item->property(kPid).toInt() == pid) checked = item;
  CheckOnly(Audio1, checked);
}
