#pragma once
// Services that the Qt program installs into the Qt-free core. Tests install
// fakes or nothing; with nothing installed each service does nothing.

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Installs the message pump that waits run on the GUI thread. The calling
// thread becomes the GUI thread: only there does PumpMessages run the pump.
void SetMessagePump(std::function<void()> Pump);
// Processes pending messages when called on the GUI thread; elsewhere (worker
// threads have no messages to process) it does nothing.
void PumpMessages();
bool IsGuiThread();
// How many PumpMessages calls run now on the GUI thread, one inside the
// other: more than 0 while a handler runs inside some wait's pump, which
// is still on the stack below it. GUI thread only.
int PumpDepth();

// Installs the poster that hands a job to the GUI thread's message loop, to
// run there after the messages already waiting (a pump inside a wait runs
// it too).
void SetPostHandler(std::function<void(std::function<void()>)> Post);
// Hands Job to the GUI thread's message loop; with no poster installed it
// runs at once, on the calling thread.
void PostToMessageLoop(std::function<void()> Job);

// Installs the cursor switch: true shows the hourglass, false the default.
void SetHourglassHandler(std::function<void(bool)> Handler);
void HourglassOn();
void HourglassOff();

// Installs the message box: shows Text and returns when the user closed it.
// Tests install a recorder, so that no test waits on a dialog.
void SetMessageBoxHandler(std::function<void(const std::string&)> Handler);
// Shows Text in a message box; logged only when no handler is installed.
void ShowMessage(const std::string& Text);

// Installs the input box: Caption, Prompt, and whether the entry shows
// masking characters instead of the typed text. Returns the entered text,
// nothing when the user cancelled.
using TInputQueryHandler = std::function<std::optional<std::string>(
    const std::string& Caption, const std::string& Prompt, bool Masked)>;
void SetInputQueryHandler(TInputQueryHandler Handler);
// Asks the user for a text; nothing when cancelled or no handler is installed.
std::optional<std::string> InputQuery(const std::string& Caption, const std::string& Prompt,
                                      bool Masked);

// Installs the modal choice from a list: Caption, Prompt, the entries and the
// one preselected. Returns the chosen entry, or an empty text when the user
// cancelled or closed the dialog.
using TInputComboHandler = std::function<std::string(
    const std::string& Caption, const std::string& Prompt, const std::vector<std::string>& Items,
    int DefaultIndex)>;
void SetInputComboHandler(TInputComboHandler Handler);
// Lets the user choose one of Items; empty when cancelled or no handler is
// installed.
std::string InputCombo(const std::string& Caption, const std::string& Prompt,
                       const std::vector<std::string>& Items, int DefaultIndex);
