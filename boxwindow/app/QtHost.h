#pragma once
// Installs the Qt services the core needs (message pump, the poster of jobs
// to the event loop, hourglass cursor, message box, input box and the choice
// from a list).
// Call once on the GUI thread after the QApplication exists.
void InstallQtHost();
