#include "platform/application.h"

#include "platform/log.h"
#include "platform/message_box.h"

namespace platform {

namespace {
void show_text(const std::string& text) {
  try {
    message_boxes().Show(text, application_title(), MessageBoxKind::Ok);
  } catch (...) {
    // The box itself failed (out of memory): the log line has to do.
    log_line("exception: " + text);
  }
}
}  // namespace

void show_exception(const std::exception& e) { show_text(e.what()); }

void show_unknown_exception() { show_text("unknown exception"); }

}  // namespace platform
