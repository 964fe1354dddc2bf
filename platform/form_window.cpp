#include "platform/form_window.h"

namespace platform {

void FormWindow::Close() {
  // A second close while the first one asks its question is the same request.
  if (closing_ || closed_) return;
  closing_ = true;
  bool can_close = true;
  if (auto query = Events.OnCloseQuery) query(can_close);
  CloseAction action = CloseAction::Hide;
  if (can_close) {
    if (auto close = Events.OnClose) close(action);
  }
  closing_ = false;
  if (!can_close || action == CloseAction::None) return;
  closed_ = true;
  AfterClose();
}

}  // namespace platform
