/*
 * Holds the box's OSD forms, one per kind, created on the video panel in a fixed order either by
 * the factory or as plain panels. Form hands out each kind's slot by reference. The loops for
 * showing, hiding and raising each walk their own order. Raising follows the creation order, so a
 * shown form created later ends up above the earlier ones.
 */
#include "BoxOSD.h"

#include <QCoreApplication>
#include <exception>

#include "Log.h"

namespace {

constexpr TOSDKind kCreateOrder[] = {
    TOSDKind::Info,    TOSDKind::Telnet,  TOSDKind::Audio,    TOSDKind::Bouquets,
    TOSDKind::Channels, TOSDKind::ChannelPrograms, TOSDKind::Details, TOSDKind::Numbers,
    TOSDKind::KelboOSD, TOSDKind::Timerlist};

// The lists first: they are the forms most often open.
constexpr TOSDKind kShowingOrder[] = {
    TOSDKind::Channels, TOSDKind::ChannelPrograms, TOSDKind::Bouquets, TOSDKind::Details,
    TOSDKind::Info,     TOSDKind::Audio,           TOSDKind::Numbers,  TOSDKind::Telnet,
    TOSDKind::KelboOSD, TOSDKind::Timerlist};

constexpr TOSDKind kHideOrder[] = {
    TOSDKind::Audio,   TOSDKind::Bouquets, TOSDKind::Channels, TOSDKind::ChannelPrograms,
    TOSDKind::Details, TOSDKind::Info,     TOSDKind::Numbers,  TOSDKind::Telnet,
    TOSDKind::KelboOSD, TOSDKind::Timerlist};

}  // namespace

TBoxOSD::TBoxOSD(QWidget* Panel, const TOSDFormFactory& Factory) {
  for (TOSDKind kind : kCreateOrder) {
    TOSDPanel* form = Factory ? Factory(kind, Panel) : new TOSDPanel(Panel);
    // Form returns the slot by reference, so this assignment fills the member for the kind.
    Form(kind) = form;
  }
}

QPointer<TOSDPanel>& TBoxOSD::Form(TOSDKind Kind) {
  switch (Kind) {
    case TOSDKind::Info: return Info;
    case TOSDKind::Telnet: return Telnet;
    case TOSDKind::Audio: return Audio;
    case TOSDKind::Bouquets: return Bouquets;
    case TOSDKind::Channels: return Channels;
    case TOSDKind::ChannelPrograms: return ChannelPrograms;
    case TOSDKind::Details: return Details;
    case TOSDKind::Numbers: return Numbers;
    case TOSDKind::KelboOSD: return KelboOSD;
    case TOSDKind::Timerlist: return Timerlist;
  }
  // No listed kind reaches this line; any other value gets the Info slot.
  return Info;
}

bool TBoxOSD::AnyShowing() const {
  // Form is non-const only because it returns a writable slot; here it is only read.
  auto* self = const_cast<TBoxOSD*>(this);
  for (TOSDKind kind : kShowingOrder)
    if (const TOSDPanel* form = self->Form(kind); form && form->IsShown()) return true;
  return false;
}

void TBoxOSD::HideAll() {
  for (TOSDKind kind : kHideOrder) {
    try {
      if (TOSDPanel* form = Form(kind)) form->HideOSD();
    } catch (const std::exception& e) {
      // One form failing to hide must not keep the others on screen.
      Log(lcFunc, std::string("ERROR: HideAll: ") + e.what());
    } catch (...) {
      Log(lcFunc, "ERROR: HideAll");
    }
  }
  // Lets pending events, such as the repaints caused by hiding, run before HideAll returns.
  QCoreApplication::processEvents();
}

void TBoxOSD::RaiseShown() {
  for (TOSDKind kind : kCreateOrder)
    if (TOSDPanel* form = Form(kind); form && form->IsShown()) form->raise();
}
