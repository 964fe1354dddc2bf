/*
 * Routes each message box to the installed implementation, or to a default that logs the text and
 * answers at once when none is installed; the lookup happens per call, so a swap takes effect from
 * the next box.
 */
#include "platform/message_box.h"

#include "platform/cp932.h"
#include "platform/log.h"

namespace platform {

MessageBoxResult first_button(MessageBoxKind kind) {
  return kind == MessageBoxKind::YesNo ? MessageBoxResult::Yes : MessageBoxResult::Ok;
}

namespace {
LogMessageBoxes default_boxes;
MessageBoxes* current = nullptr;
std::string title;
}  // namespace

MessageBoxResult LogMessageBoxes::Show(const std::string& text, const std::string& caption, MessageBoxKind kind) {
  log_line("message box [" + cp932_to_utf8(caption) + "]: " + cp932_to_utf8(text));
  return first_button(kind);
}

MessageBoxes& message_boxes() { return current ? *current : default_boxes; }
// Only the address is kept, so the object must outlive its installation.
void set_message_boxes(MessageBoxes* boxes) { current = boxes; }

const std::string& application_title() { return title; }
void set_application_title(const std::string& t) { title = t; }

void show_message(const std::string& text) { message_boxes().Show(text, title, MessageBoxKind::Ok); }

}  // namespace platform
