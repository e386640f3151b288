#pragma once
// The remembered window state ([Remember]) made fit for the screens before
// anything computes with it: the settings file is outside input, and a
// width of 2147483647 would overflow every sum of the window's layout. A
// place on a screen that is gone (a monitor unplugged since the close) is
// brought onto one that is there.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

struct TOptions;

// The area each screen offers windows (its available geometry).
QList<QRect> ScreenAreas();

// The area every screen offers windows (the union of their available
// geometries); empty without a screen.
QRect ScreensArea();

// Corner when it lies on one of Screens; otherwise the corner moved onto
// the screen nearest to it, as far as needed for a window of Size to fit
// (as much of it as the screen holds, from its top left). Without screens
// Corner as it is.
QPoint PlaceOnScreens(const QPoint& Corner, const QSize& Size, const QList<QRect>& Screens);

// Clamps the remembered video size to the screens' area (at least 0) and
// puts the remembered window corner onto a screen (PlaceOnScreens, for a
// window of the video's size). Without a screen nothing is remembered: size
// and corner become 0.
void ClampRememberedToScreens(TOptions& Opt, const QList<QRect>& Screens);
