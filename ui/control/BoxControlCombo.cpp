// The control bar's channel combo: filled with the current bouquet's
// channels, each painted with its programme's progress and text.
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "Bouquet.h"
#include "BoxControl.h"
#include "BoxOSD.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelComboItems.h"
#include "ChannelLogo.h"
#include "ChannelProgram.h"
#include "ComboBoxLumivo.h"
#include "GlobalFlags.h"
#include "Kelbo.h"
#include "Log.h"
#include "WordTables.h"

namespace {

// Key codes for Return, Page Up and Page Down as CmbChannelsKeyDown receives them.
constexpr int kVkReturn = 13, kVkPrior = 33, kVkNext = 34;
// The open list: the widest text and this much more; this wide without one.
constexpr int kDropExtra = 80, kDropDefault = 200;

}  // namespace

// QComboBox::activated fires only on a user's choice, not on setCurrentIndex, so FillChannels and
// SelectChannel never reach CmbChannelsChange.
void TBoxControl::SetUpCombo() {
  CmbChannels->DrawItem = [this](QPainter& Painter, int Index, const QRect& Rect, bool Selected,
                                 bool Dropped) {
    CmbChannelsDrawItem(Painter, Index, Rect, Selected, Dropped);
  };
  CmbChannels->DropDown = [this] { CmbChannelsDropDown(); };
  CmbChannels->KeyDown = [this](int VirtualKey) { return CmbChannelsKeyDown(VirtualKey); };
  connect(CmbChannels, &QComboBox::activated, this, [this] { CmbChannelsChange(); });
  // The window's clock tick: the progress boxes move on.
  if (FWindow)
    connect(FWindow, &TBoxWindowBase::StatsChanged, this, [this] { RepaintChannels(); });
}

// The combo is cleared first, so without a box or bouquet it stays empty.
void TBoxControl::FillChannels() {
  CmbChannels->clear();
  TKelbo* box = FWindow->CurrentBox();
  const std::shared_ptr<TBouquet> bouquet = FWindow->CurrentBouquet();
  if (!box || !bouquet) return;
  TChannelFill fill;
  int current = -1;
  {
    // Rows and the current channel are read under the model lock; the combo is filled after it is
    // released.
    const auto lock = box->LockModel();
    fill = bouquet->FillComboBox();
    if (const std::shared_ptr<TChannel> channel = FWindow->CurrentChannel()) {
      // The current channel is matched first by pointer; the first match wins.
      for (int i = 0; i < static_cast<int>(fill.Objects.size()) && current < 0; ++i)
        if (fill.Objects[static_cast<size_t>(i)] == channel) current = i;
      // If no pointer matches, the channel is looked up by id in the bouquet, so a different
      // object with the same id is still found.
      if (current < 0) current = bouquet->IndexOfChannelId(channel->ChannelID);
    }
  }
  QStringList items;
  for (const std::string& text : fill.Items) items << QString::fromStdString(text);
  CmbChannels->addItems(items);
  // If neither lookup finds it, the fill's own Selected row is used; setCurrentIndex does not emit
  // activated.
  CmbChannels->setCurrentIndex(current >= 0 ? current : fill.Selected);
}

void TBoxControl::SelectChannel(int Index) {
  // An out-of-range index, such as 5 in a three-item combo, clears the selection.
  CmbChannels->setCurrentIndex(Index >= 0 && Index < CmbChannels->count() ? Index : -1);
}

void TBoxControl::ClearChannels() { CmbChannels->clear(); }

bool TBoxControl::HasSelection() const { return SelectedChannel() >= 0; }

int TBoxControl::SelectedChannel() const { return CmbChannels->currentIndex(); }

bool TBoxControl::ListShown() const { return CmbChannels->ListShown(); }

void TBoxControl::RepaintChannels() {
  CmbChannels->update();
  // The open list is drawn in its own viewport, which updating the combo alone would leave stale.
  if (CmbChannels->ListShown()) CmbChannels->view()->viewport()->update();
}

void TBoxControl::CmbChannelsChange() {
  // In stream mode the combo keeps the chosen row but the box's current index is not changed.
  if (FWindow->ProgramMode() == pmStream) return;
  TKelbo* box = FWindow->CurrentBox();
  const std::shared_ptr<TBouquet> bouquet = FWindow->CurrentBouquet();
  const int index = CmbChannels->currentIndex();
  if (!box || !bouquet) return;
  std::shared_ptr<TChannel> channel;
  {
    const auto lock = box->LockModel();
    channel = bouquet->GetChannel(index);
  }
  if (!channel) return;
  // Chosen, not zapped: play (or Enter in the list) zaps.
  box->SetCurrentChannelIndex(index);
  if (FWindow->IsPlaying())
    ShowPlayState(channel.get(), FWindow->CurrentChannel().get());
  else
    ShowStopped();
  // Focus goes back to the combo only in a visible, non-fullscreen window with the combo enabled.
  if (!FWindow->IsFullscreen() && FWindow->isVisible() && CmbChannels->isEnabled())
    CmbChannels->setFocus();
}

void TBoxControl::CmbChannelsDropDown() {
  TKelbo* box = FWindow->CurrentBox();
  const std::shared_ptr<TBouquet> bouquet = FWindow->CurrentBouquet();
  int widest = -1;
  if (box && bouquet) {
    const QFontMetrics metrics(CmbChannels->font());
    const auto lock = box->LockModel();
    // Channels are counted until GetChannel returns null.
    for (int i = 0;; ++i) {
      const std::shared_ptr<TChannel> channel = bouquet->GetChannel(i);
      if (!channel) break;
      const std::string text = ChannelComboWidthText(*channel, channel->CurrentProgram);
      if (!text.empty())
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
    }
  }
  // With the widest text 350 pixels the list is 430 wide; with no measurable text it is 280.
  CmbChannels->SetDroppedWidth((widest >= 0 ? widest : kDropDefault) + kDropExtra);
}

bool TBoxControl::CmbChannelsKeyDown(int VirtualKey) {
  // Page keys are swallowed even while the list is closed.
  if (VirtualKey == kVkPrior || VirtualKey == kVkNext) return true;
  if (VirtualKey != kVkReturn || !CmbChannels->ListShown()) return false;
  // In stream mode, with an empty combo, or while an OSD shows, Enter goes to the combo's default
  // handling.
  if (FWindow->ProgramMode() == pmStream || CmbChannels->count() == 0) return false;
  if (const TBoxOSD* osd = FWindow->OSD(); osd && osd->AnyShowing()) return false;
  // The row the open list highlights is the choice.
  const int row = CmbChannels->view()->currentIndex().row();
  CmbChannels->hidePopup();
  // SelectChannel emits no activated signal, so the zap is done here directly.
  SelectChannel(row);
  TKelbo* box = FWindow->CurrentBox();
  const std::shared_ptr<TBouquet> bouquet = FWindow->CurrentBouquet();
  // The key counts as handled even when no zap follows, for example during a switch.
  if (!HasSelection() || FWindow->IsSwitching() || !box || !bouquet) return true;
  std::shared_ptr<TChannel> channel;
  {
    const auto lock = box->LockModel();
    channel = bouquet->GetChannel(CmbChannels->currentIndex());
  }
  if (channel) FWindow->ZapTo(channel);
  return true;
}

void TBoxControl::CmbChannelsDrawItem(QPainter& Painter, int Index, const QRect& Rect,
                                      bool Selected, bool Dropped) {
  // Nothing is painted while Closing is set.
  if (Closing) return;
  TKelbo* box = FWindow->CurrentBox();
  const std::shared_ptr<TBouquet> bouquet = FWindow->CurrentBouquet();
  if (!box || !bouquet) return;
  try {
    TComboItemLook look;
    const QPalette& palette = CmbChannels->palette();
    // Only the open list highlights; the closed field always uses the Base colours.
    const bool highlight = Dropped && Selected;
    look.Background = highlight ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
    look.TextColour = highlight ? QColor(Qt::white) : palette.color(QPalette::Text);
    std::shared_ptr<TChannel> channel;
    std::string id;
    bool hasLogo = false;
    {
      const auto lock = box->LockModel();
      // With an empty bouquet the item rect is left unpainted.
      if (bouquet->Channels.Count() == 0) return;
      channel = bouquet->GetChannel(Index);
      if (!channel) return;
      look.Text = QString::fromStdString(ChannelComboText(*channel, channel->CurrentProgram));
      look.SubChannel = channel->IsSubChannel;
      look.Progress = ChannelComboProgress(channel->CurrentProgram);
      id = channel->ChannelID;
      hasLogo = channel->Logo != nullptr;
    }
    PaintChannelComboItem(Painter, Rect, look);
    // Painting the current row updates the logo when its channel has one not already shown; a
    // channel without a logo leaves the previous logo.
    if (Index == CmbChannels->currentIndex() && hasLogo && LogoChannelID != id)
      ShowLogo(channel.get());
  } catch (const std::exception& e) {
    // Errors are logged, not thrown out of the paint callback.
    Log(lcFunc, std::string("ERROR: ") + e.what());
  }
}
