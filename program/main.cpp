// Entry of the game program: one instance per user, the window system, the main window and
// its loop.
#include <cstdio>
#include <exception>
#include <memory>

#include "platform/application.h"
#include "platform/file.h"
#include "platform/gtk_shell.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "program/main_form.h"

int main(int argc, char** argv) {
  // Taken before the window system starts: a second start ends at once and shows nothing.
  platform::InstanceLock lock;
  switch (lock.Acquire("KESO-ZIZID")) {
    case platform::InstanceLockResult::Acquired:
      break;
    case platform::InstanceLockResult::HeldElsewhere:
      return 1;
    case platform::InstanceLockResult::CannotCreate:
      return 0;
  }
  if (!platform::gtk_shell_init(argc, argv)) {
    std::fprintf(stderr, "gkeso: cannot open the display\n");
    return 2;
  }
  platform::set_application_title(TMainForm::kCaption);
  platform::GtkShell shell = platform::create_gtk_shell();
  platform::set_message_boxes(shell.message_boxes.get());

  ShellEnvironment env;
  for (int i = 1; i < argc; ++i) env.arguments.push_back(argv[i]);
  env.program_dir = platform::program_directory();
  try {
    auto form = std::make_unique<TMainForm>(*shell.window, *shell.application, *shell.desktop, std::move(env));
    form->FormCreate(form.get());
    if (!shell.application->Terminated()) {
      shell.window->Show();
      shell.application->Run();
    }
    // After the loop, never inside a handler.
    form->FormDestroy(form.get());
  } catch (const std::exception& e) {
    platform::show_exception(e);
  } catch (...) {
    platform::show_unknown_exception();
  }
  platform::set_message_boxes(nullptr);
  return 0;
}
