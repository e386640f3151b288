/*
 * Sets or clears a top-level window's stays-on-top state. Without an X11 connection it falls back
 * to the Qt window flag. On X11 it interns the _NET_WM_STATE atoms and checks whether the window
 * is mapped. A mapped window gets a client message sent to the window manager. An unmapped one has
 * its state property rewritten directly. The requests are then flushed.
 */
#include "StaysOnTop.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Interns with only_if_exists 0, so the server creates the atom when it is missing. A failed reply
// gives XCB_ATOM_NONE. The reply is freed with free, which accepts null.
xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      Connection,
      xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// A failed reply counts as unmapped, which sends the caller down the property path. Both viewable
// and unviewable count as mapped.
bool Mapped(xcb_connection_t* Connection, xcb_window_t Window) {
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
      Connection, xcb_get_window_attributes(Connection, Window), nullptr);
  const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(reply);
  return mapped;
}

// A window not mapped yet carries the states it starts with (Qt adds its
// own to them when it maps the window).
void SetStateProperty(xcb_connection_t* Connection, xcb_window_t Window, xcb_atom_t State,
                      const std::vector<xcb_atom_t>& Above, bool OnTop) {
  std::vector<xcb_atom_t> states;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      Connection, xcb_get_property(Connection, 0, Window, State, XCB_ATOM_ATOM, 0, 1024),
      nullptr);
  // Only a 32-bit ATOM property is read; the value length is in bytes, hence the division by 4.
  // Anything else leaves the list empty, so the property is written with only the "above" atoms,
  // or with nothing.
  if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  // Both atoms are removed before they are added, so nothing is duplicated. For example,
  // {FULLSCREEN, ABOVE} with OnTop becomes {FULLSCREEN, ABOVE, STAYS_ON_TOP}; without OnTop it
  // becomes {FULLSCREEN}.
  std::erase_if(states, [&](xcb_atom_t A) { return A == Above[0] || A == Above[1]; });
  if (OnTop) states.insert(states.end(), Above.begin(), Above.end());
  xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, State, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(states.size()), states.data());
}

// A mapped window asks the window manager (EWMH, _NET_WM_STATE).
void AskWindowManager(xcb_connection_t* Connection, xcb_window_t Window, xcb_atom_t State,
                      const std::vector<xcb_atom_t>& Above, bool OnTop) {
  const xcb_setup_t* setup = xcb_get_setup(Connection);
  // The message goes to the root window of the connection's first screen.
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = Window;
  event.type = State;
  event.data.data32[0] = OnTop ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  event.data.data32[1] = Above[0];
  event.data.data32[2] = Above[1];
  event.data.data32[3] = 1;  // a normal application
  // With these masks on the root window, the window manager that redirects the root's substructure
  // receives the message.
  xcb_send_event(Connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace

void SetStaysOnTop(QWidget& Window, bool OnTop) {
  // The native interface is null when the platform is not X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) {
    Window.winId();  // makes the native window when there is none
    Window.windowHandle()->setFlag(Qt::WindowStaysOnTopHint, OnTop);
    return;
  }
  xcb_connection_t* connection = x11->connection();
  // winId makes the native window first, so the X calls below have a real window id.
  const auto window = static_cast<xcb_window_t>(Window.winId());
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const std::vector<xcb_atom_t> above = {Atom(connection, "_NET_WM_STATE_ABOVE"),
                                         Atom(connection, "_NET_WM_STATE_STAYS_ON_TOP")};
  if (Mapped(connection, window))
    AskWindowManager(connection, window, state, above, OnTop);
  else
    SetStateProperty(connection, window, state, above, OnTop);
  // xcb buffers requests; the flush sends them now rather than at the connection's next flush.
  xcb_flush(connection);
}
