#pragma once
// The remembered window state ([Remember]) made fit for the screens before
// anything computes with it: the settings file is outside input, and a
// width of 2147483647 would overflow every sum of the window's layout.

#include <QRect>

struct TOptions;

// The area every screen offers windows (the union of their available
// geometries); empty without a screen.
QRect ScreensArea();

// Clamps the remembered video size to Area's size (at least 0) and the
// remembered window corner into Area. Without an area nothing is
// remembered: size and corner become 0.
void ClampRememberedToScreens(TOptions& Opt, const QRect& Area);
