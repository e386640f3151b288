#pragma once
// Installs the Qt services the core needs (message pump, hourglass cursor,
// message box, input box and the choice from a list).
// Call once on the GUI thread after the QApplication exists.
void InstallQtHost();
