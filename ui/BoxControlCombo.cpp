// The control bar's channel combo: filled with the current bouquet's
// channels, each painted with its programme's progress and text.
#include <QPainter>

#include "BoxControl.h"
#include "BoxWindowSeam.h"
#include "Channel.h"
#include "ChannelProgram.h"
#include "ComboBoxLumivo.h"

std::string ChannelComboText(const TChannel&, const TChannelProgram&) { return {}; }

void TBoxControl::FillChannels() {}
void TBoxControl::SelectChannel(int) {}
void TBoxControl::ClearChannels() { CmbChannels->clear(); }
bool TBoxControl::HasSelection() const { return CmbChannels->currentIndex() >= 0; }
bool TBoxControl::ListShown() const { return CmbChannels->ListShown(); }
void TBoxControl::CmbChannelsChange() {}
void TBoxControl::CmbChannelsDropDown() {}
bool TBoxControl::CmbChannelsKeyDown(int) { return false; }
void TBoxControl::CmbChannelsDrawItem(QPainter&, int, const QRect&, bool, bool) {}
