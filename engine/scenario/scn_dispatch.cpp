// The record dispatcher: runs the records of the loaded file from ScriptPos until one of
// them makes the player wait or asks the step machine to look at its state again.
#include <cstring>

#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"
#include "platform/log.h"

using platform::rd_i16;
using platform::rd_u32;

int TScnPlay::RecordLengthAt(int32_t pos) const {
  if (pos < 0 || pos >= ScriptLength) return 0;
  int len = ScriptBuffer[size_t(pos)];
  if (len < 2 || len > ScriptLength - pos) return 0;
  return len;
}

bool TScnPlay::Execute() {
  run_window_ = CurrentWindow;
  for (;;) {
    if (step_records_ >= kStepRecordCap) {
      // Nothing is lost: the next step goes on with the record that was not run.
      if (!cap_reported_) platform::log_line("scenario: records ran without a wait; the run goes on next step");
      cap_reported_ = true;
      return false;
    }
    int len = RecordLengthAt(ScriptPos);
    if (len == 0) {
      EndOfScript();
      return false;
    }
    ++step_records_;
    std::memcpy(WorkArea, ScriptBuffer.data() + ScriptPos, size_t(len));
    // Cleared past the record, so that operands beyond a short record read as zero and a
    // text without its NUL still ends inside the work area.
    std::memset(WorkArea + len, 0, size_t(kWorkAreaSize - len));
    ScriptPos += len;
    const uint8_t* rec = WorkArea;

    Next next = Next::Continue;
    switch (uint8_t(rec[1])) {
      case scn::kOpNop:
        break;
      case scn::kOpScriptEvent:
        Fire(OnScriptEvent, rd_i16(rec + 2));
        break;
      case scn::kOpMessage:
        MessageBegin(rec);
        break;
      case scn::kOpText:
        if (FastForward) break;
        TextLine(rec);
        next = Next::End;
        break;
      case scn::kOpEndOfPage:
        next = EndOfPage();
        break;
      case scn::kOpGoto:
        GotoOrCall(rec);
        break;
      case scn::kOpVoice:
        if (!FastForward) {
          DoVoice(rec);
          next = Next::Rerun;
        } else {
          next = Next::End;
        }
        break;
      case scn::kOpButton:
        DoButton(rec);
        break;
      case scn::kOpSpeaker:
        if (FastForward) next = Next::End;
        else DoSpeaker(rec);
        break;
      case scn::kOpSaveTitle:
        SaveTitle = reinterpret_cast<const char*>(rec + 2);
        break;
      case scn::kOpEffect:
        if (FastForward) break;
        DoEffect(rec);
        next = Next::End;
        break;
      case scn::kOpDot:
        // A record too short to hold its sub-command would read 0 (stop) from the cleared
        // work area: it is answered as an unknown sub-command is.
        if (rec[0] < 3 || !DoDotCommand(rec)) next = Next::Rerun;
        break;
      case scn::kOpLabel:
        break;
      case scn::kOpHostCommand:
        if (DoHostCommand(rec) == 0) next = Next::Rerun;
        break;
      case scn::kOpChoice:
        DoChoice(rec);
        break;
      case scn::kOpReturn:
      case scn::kOpEnd:
        ReturnRecord();
        next = Next::End;
        break;
      case scn::kOpRegisterButton:
        AddRegisterButton(rec);
        break;
      case scn::kOpWait:
        if (!FastForward) DoWait(rec);
        next = Next::End;
        break;
      case scn::kOpFlag:
        DoFlag(rec);
        break;
      case scn::kOpLayer:
        ParseLayerRecord(rec);
        break;
      case scn::kOpWindow:
        DoWindow(rec);
        run_window_ = CurrentWindow;
        break;
      case scn::kOpMusic:
        if (!FastForward) DoMusic(rec);
        next = Next::End;
        break;
      case scn::kOpParts:
        if (rec[0] == 3) break;
        DoParts(rec);
        if (WaitState == kWaitAnimation) next = Next::End;
        break;
      case scn::kOpRegister:
        DoRegister(rec);
        break;
      case scn::kOpSoundEffect:
        if (!FastForward) DoSoundEffect(rec);
        next = Next::End;
        break;
      case scn::kOpTransition:
        DoTransition(rec);
        next = Next::End;
        break;
      default:
        break;
    }
    if (next == Next::End) return false;
    if (next == Next::Rerun) return true;
    // A record that stopped the scenario (a conditional that skipped off the end) ends the
    // run: the end has been reported already.
    if (!Running) return false;
  }
}

void TScnPlay::EndOfScript() {
  // Skipping goes off first: SetSkip does nothing once Running is cleared.
  SetSkip(false);
  Running = false;
  WaitState = kWaitEnded;
  Fire(OnEnd, nullptr);
}

void TScnPlay::MessageBegin(const uint8_t* rec) {
  uint32_t id = rd_u32(rec + 2);
  if (id < 65536) {
    uint8_t& byte = ReadText[id >> 3];
    uint8_t bit = uint8_t(1u << (id & 7));
    AlreadyRead = (byte & bit) != 0;
    byte |= bit;
  } else {
    // An id beyond the table has no bit: it is never read, whatever the message before was.
    AlreadyRead = false;
  }
  if (!AlreadyRead && SkipRead && SkipReadLimit) SetSkip(false);
  TextColour = 15;
  if (!run_window_)
    run_window_ = State.WindowCount() == 0 ? NewWindowSlot(nullptr) : State.Window(State.WindowIndex());
  if (run_window_ && !Frameless) run_window_.SetLineCount(0);
  CurrentWindow = run_window_;
}

void TScnPlay::TextLine(const uint8_t* rec) {
  size_t len = rec[0];
  std::memcpy(TextRecord, rec, len);
  std::memset(TextRecord + len, 0, sizeof(TextRecord) - len);
  AddHistoryLine(reinterpret_cast<const char*>(rec + 2));
  WaitState = kWaitTyping;
  if (run_window_) {
    if (run_window_.LineCount() == 0) StartPage(run_window_);
    // A full page keeps the lines it stored; this one is still typed and shown.
    run_window_.AppendRecord(rec, len);
    BeginTypingLine(run_window_);
  }
  TypingCounter = 0;
}

TScnPlay::Next TScnPlay::EndOfPage() {
  // In a frameless layout an end of page is no page at all: not even a history separator.
  if (Frameless) return Next::Continue;
  AddHistoryLine("/");
  if (FastForward) return Next::Continue;
  if (run_window_) {
    run_window_.SetFlags(run_window_.Flags() | WindowSlot::kPageMark);
    if (run_window_.NoPageWait()) {
      run_window_.SetNoPageWait(0);
    } else {
      WaitState = kWaitPage;
      Fire(OnWait, this);
    }
  }
  return Next::Rerun;
}

void TScnPlay::ReturnRecord() {
  FastForward = false;
  if (!CallStack.empty()) Return();
  else WaitState = kWaitEnded;
}

int8_t TScnPlay::PeekOpcode() const {
  int len = RecordLengthAt(ScriptPos);
  return len == 0 ? 0 : int8_t(ScriptBuffer[size_t(ScriptPos) + 1]);
}

int32_t TScnPlay::PeekWindowLayout() {
  for (int32_t pos = ScriptPos;;) {
    int len = RecordLengthAt(pos);
    if (len == 0) return -1;
    uint8_t op = ScriptBuffer[size_t(pos) + 1];
    if (op == scn::kOpText) {
      WindowSlot slot = State.Window(State.WindowIndex());
      return slot ? slot.LayoutIndex() : -1;
    }
    if (op == scn::kOpWindow) {
      // The name ends at its NUL or at the record's end.
      const char* name = reinterpret_cast<const char*>(ScriptBuffer.data() + pos + 2);
      std::string text(name, strnlen(name, size_t(len - 2)));
      return FindLayoutIndex(text.c_str());
    }
    pos += len;
  }
}

int32_t TScnPlay::FindLabel(const std::string& label) {
  for (int32_t pos = 0;;) {
    int len = RecordLengthAt(pos);
    if (len == 0) return -1;
    ++step_records_;
    if (ScriptBuffer[size_t(pos) + 1] == scn::kOpLabel) {
      const char* name = reinterpret_cast<const char*>(ScriptBuffer.data() + pos + 2);
      size_t n = strnlen(name, size_t(len - 2));
      if (n == label.size() && std::memcmp(name, label.data(), n) == 0) return pos + len;
    }
    pos += len;
  }
}
