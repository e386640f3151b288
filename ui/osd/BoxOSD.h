#pragma once
// TBoxOSD: the ten OSD forms of one box window, each a native panel owned by
// the video frame's panel (Qt parent), so they follow the video into full
// screen. Other code reaches them as BoxVideo->OSD->Channels etc.
// GUI thread only.

#include <QPointer>
#include <functional>

#include "OSDPanel.h"

class QWidget;

// The forms, in the order they are made.
enum class TOSDKind {
  Info,
  Telnet,
  Audio,
  Bouquets,
  Channels,
  ChannelPrograms,
  Details,
  Numbers,
  KelboOSD,
  Timerlist
};

// Makes one form on Panel (its owner); null when it could not be made, which
// leaves that slot empty.
using TOSDFormFactory = std::function<TOSDPanel*(TOSDKind Kind, QWidget* Panel)>;

class TBoxOSD {
 public:
  // Makes the forms in the order of TOSDKind with Factory (a plain panel per
  // form without one). Each form belongs to Panel and dies with it.
  TBoxOSD(QWidget* Panel, const TOSDFormFactory& Factory = {});

  // Whether any form is shown; forms that do not exist count as not shown.
  bool AnyShowing() const;
  // Hides every form through its own HideOSD, then processes pending events
  // once. Never throws.
  void HideAll();
  // Raises the shown forms above the video again: after the video frame was
  // re-parented (full screen and back) the moved window is on top.
  void RaiseShown();

  QPointer<TOSDPanel> Info, Telnet, Audio, Bouquets, Channels, ChannelPrograms, Details, Numbers,
      KelboOSD, Timerlist;

  QPointer<TOSDPanel>& Form(TOSDKind Kind);
};
