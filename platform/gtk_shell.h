#pragma once
// The program's window system over GTK 3: the application loop (a GLib main loop whose
// frame source is a timeout, so that the process sleeps in poll between frames), the main
// window with its menu bar and drawing area, the desktop, and modal message boxes. The four
// are made together and share one state; no GTK type appears here.
#include <memory>

#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/form_window.h"
#include "platform/message_box.h"

namespace platform {

// Opens the display (GTK takes its own arguments out of argv); false when there is none.
bool gtk_shell_init(int& argc, char**& argv);

// After gtk_shell_init. The window is made hidden at HandleNeeded; the message boxes take
// it as their parent once it exists. Destroy in member order from the bottom: boxes,
// desktop, window, application.
struct GtkShell {
  GtkShell();
  ~GtkShell();
  GtkShell(GtkShell&&) noexcept;
  GtkShell& operator=(GtkShell&&) noexcept;

  std::unique_ptr<Application> application;
  std::unique_ptr<FormWindow> window;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<MessageBoxes> message_boxes;
};
GtkShell create_gtk_shell();

}  // namespace platform
