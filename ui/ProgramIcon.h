#pragma once
// The program's icon (desktop/lumivo.svg, built in): the windows', the tray's
// and the splash's, and the desktop entry's once installed. GUI thread only.

#include <QIcon>
#include <QPixmap>

// The icon in the sizes desktops ask for.
QIcon ProgramIcon();

// The icon drawn Size x Size pixels, on a transparent ground.
QPixmap ProgramPicture(int Size);
