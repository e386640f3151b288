#pragma once
// The video output of the picture instance (vlc_play): the X11 outputs
// offered in the "Output" menu and the options dialog (VideoOutputs), the
// output a stored vlc_output word stands for, and the instance arguments
// that choose it. Constant data and pure functions, safe from any thread.
//
// libvlc 3.0 lists its audio outputs but not its video outputs, so the
// table names those its X11 build draws into a window with: "gl" (OpenGL),
// "xcb_xv" (XVideo) and "xcb_x11" (plain X11).

#include <string>
#include <string_view>
#include <vector>

// The X11 output (a word of VideoOutputs) that the stored vlc_output word
// stands for. Words of older settings files that name outputs of other
// systems map to the nearest X11 output; the stored word itself stays as it
// is. Unknown and empty words give "default".
std::string_view X11VideoOutput(std::string_view Stored);

// The arguments a picture instance drawing into an X window is made with
// for Output (a word of VideoOutputs). Binding the window makes libvlc pick
// the best output that can draw into it, whatever "--vout" says; so the
// outputs ranked above the chosen one are switched off, and "--vout" names
// it for the case that no window is bound. "default": none.
std::vector<std::string> VideoOutputArgs(std::string_view Output);
