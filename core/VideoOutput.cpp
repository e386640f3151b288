#include "VideoOutput.h"

#include <iterator>

#include "WordTables.h"

namespace {

struct TStoredOutput {
  std::string_view Stored, X11;
};

// Every word the settings have held, and the X11 output nearest to it.
constexpr TStoredOutput kStoredOutputs[] = {
    {"default", "default"},
    {"gl", "gl"},
    {"xcb_xv", "xcb_xv"},
    {"xcb_x11", "xcb_x11"},
    // Drawing through the CPU into a plain window.
    {"wingdi", "xcb_x11"},
    {"vout_sdl", "xcb_x11"},
    // A hardware overlay.
    {"directx", "xcb_xv"},
    // Drawing through the graphics card's 3D interface.
    {"direct3d", "gl"},
    {"glwin32", "gl"},
    // No picture in the window (a file, memory, nothing, a text-mode
    // window of its own): the window shows the picture as it does by
    // default.
    {"yuv", "default"},
    {"vmem", "default"},
    {"dummy", "default"},
    {"caca", "default"},
};

}  // namespace

std::string_view X11VideoOutput(std::string_view Stored) {
  for (const TStoredOutput& o : kStoredOutputs)
    if (o.Stored == Stored) return o.X11;
  return "default";
}

std::vector<std::string> VideoOutputArgs(std::string_view Output) {
  // libvlc ranks OpenGL first and XVideo before plain X11.
  if (Output == "gl") return {"--vout=gl"};
  if (Output == "xcb_xv") return {"--vout=xcb_xv", "--gl=none", "--gles2=none"};
  if (Output == "xcb_x11")
    // An adaptor number no X server has takes XVideo out of the choice.
    return {"--vout=xcb_x11", "--gl=none", "--gles2=none", "--xvideo-adaptor=64"};
  return {};
}
