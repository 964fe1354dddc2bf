#pragma once
// Modal message boxes. The engine shows them through the installed implementation: a GTK
// dialog in the game, a recorder in tests
// (platform/testing/recording_message_boxes.h), a log line where no window exists.
#include <string>

namespace platform {

enum class MessageBoxKind { Ok, OkCancel, YesNo };
enum class MessageBoxResult { Ok, Cancel, Yes, No };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // text and caption are CP932.
  virtual MessageBoxResult Show(const std::string& text, const std::string& caption, MessageBoxKind kind) = 0;
};

// What a box answers when its first button is taken: Yes for a yes/no box, else OK.
MessageBoxResult first_button(MessageBoxKind kind);

// Writes each box to the log and answers with its first button.
class LogMessageBoxes : public MessageBoxes {
 public:
  MessageBoxResult Show(const std::string& text, const std::string& caption, MessageBoxKind kind) override;
};

// The installed implementation (a LogMessageBoxes until one is set). set_message_boxes(nullptr)
// restores the default; the caller keeps ownership.
MessageBoxes& message_boxes();
void set_message_boxes(MessageBoxes* boxes);

// The application title, the caption of the plain boxes (CP932).
const std::string& application_title();
void set_application_title(const std::string& title);

// Shortcut for the plain OK box with the application title as caption.
void show_message(const std::string& text);

// Keeps a recorder installed for the lifetime of a scope (tests).
class ScopedMessageBoxes {
 public:
  explicit ScopedMessageBoxes(MessageBoxes* boxes) { set_message_boxes(boxes); }
  ~ScopedMessageBoxes() { set_message_boxes(nullptr); }
  ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
  ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;
};

}  // namespace platform
