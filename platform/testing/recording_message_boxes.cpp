/*
 * Stores each box shown and replies at once from the scripted answers.
 */
#include "platform/testing/recording_message_boxes.h"

namespace platform {

MessageBoxResult RecordingMessageBoxes::Show(const std::string& text, const std::string& caption,
                                             MessageBoxKind kind) {
  shown.push_back({text, caption, kind});
  // Returns before front(), which is undefined on an empty queue.
  if (answers.empty()) return first_button(kind);
  MessageBoxResult r = answers.front();
  answers.erase(answers.begin());
  return r;
}

}  // namespace platform
