#pragma once
// A message-box implementation for tests.
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace platform {

// Records every box and answers from a queue of scripted results (the first button when empty).
class RecordingMessageBoxes : public MessageBoxes {
 public:
  struct Entry {
    std::string text;
    std::string caption;
    MessageBoxKind kind;
  };
  std::vector<Entry> shown;
  std::vector<MessageBoxResult> answers;

  MessageBoxResult Show(const std::string& text, const std::string& caption, MessageBoxKind kind) override;
};

}  // namespace platform
