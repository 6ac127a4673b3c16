// Prints every startup-notification message (_NET_STARTUP_INFO_BEGIN and its continuations)
// that reaches the root window of DISPLAY, one a line, until it is killed; "ready" first, once
// it listens. A launcher's desktop sees the same messages: "remove: ID=..." ends the
// launch feedback of a StartupNotify=true entry.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

int main() {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    std::fputs("startup_watch: cannot connect to the X server\n", stderr);
    return 2;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber; ++i)
    xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
  // The messages are sent to the root window for clients that select its property changes.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  // A round trip: the selection is in place before "ready".
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  std::puts("ready");
  std::fflush(stdout);
  std::string message;
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
      const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (client->format == 8 && (client->type == begin || client->type == more)) {
        if (client->type == begin) message.clear();
        for (const std::uint8_t byte : client->data.data8) {
          if (byte == 0) {  // the message ends with a NUL byte
            std::puts(message.c_str());
            std::fflush(stdout);
            message.clear();
            break;
          }
          message += static_cast<char>(byte);
        }
      }
    }
    std::free(event);
  }
  xcb_disconnect(connection);
  return 0;
}
