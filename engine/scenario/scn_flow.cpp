// Jumps, calls and returns, and the loading of scenario files into the script buffer.
#include <climits>

#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"
#include "platform/log.h"
#include "platform/message_box.h"

bool TScnPlay::OpenScript(const std::string& name, bool mark_seen) {
  if (!ScbArchive || !ScbArchive->OpenFile(name)) return false;
  if (ScbArchive->Size > uint32_t(INT32_MAX)) {
    ScbArchive->Close();
    return false;
  }
  if (mark_seen) MarkScenarioSeen(name, ScbArchive->FileIndex);
  return true;
}

bool TScnPlay::ReadScript(const std::string& name) {
  int32_t size = int32_t(ScbArchive->Size);
  if (size > ScriptBufferSize) {
    ScriptBuffer.assign(size_t(size), 0);
    ScriptBufferSize = size;
  }
  if (!ReadOpenEntry(*ScbArchive, ScriptBuffer.data())) {
    // The buffer no longer holds any whole file.
    ScriptLength = 0;
    LoadedFile.clear();
    return false;
  }
  ScriptLength = size;
  LoadedFile = name;
  return true;
}

bool TScnPlay::LoadFile(const std::string& name, bool mark_seen) {
  return OpenScript(name, mark_seen) && ReadScript(name);
}

void TScnPlay::Jump(const std::string& target) { JumpTo(target); }

bool TScnPlay::JumpTo(const std::string& target) {
  ForgetVoice();
  FastForward = false;
  if (target.empty()) {
    platform::show_message("ジャンプ先がありません");
    return false;
  }
  std::string label;
  bool has_label = true;
  bool moved = false;
  if (target[0] == '@') {
    // ':' is below every trail byte, so the first one is a character of its own.
    std::string rest = target.substr(1);
    size_t colon = rest.find(':');
    std::string file = colon == std::string::npos ? rest : rest.substr(0, colon);
    has_label = colon != std::string::npos;
    if (has_label) label = rest.substr(colon + 1);
    CurrentFile = file;
    Fire(OnFileChange, CurrentFile.c_str());
    if (SaveTitle.empty()) SaveTitle = CurrentFile;
    if (!LoadFile(file, true)) {
      // A save names CurrentFile; it must be the file that is still in the buffer.
      CurrentFile = LoadedFile;
      return false;
    }
    ScriptPos = 0;
    SetPause(false);
    moved = true;
  } else {
    label = target;
  }
  if (!has_label) return moved;
  int32_t pos = FindLabel(label);
  if (pos >= 0) {
    ScriptPos = pos;
    moved = true;
  }
  return moved;
}

void TScnPlay::GotoOrCall(const uint8_t* rec) {
  const char* text = reinterpret_cast<const char*>(rec + 2);
  bool call = text[0] == '!';
  if (call && CallStack.size() >= kMaxPendingCalls) {
    // Refused as a call that goes nowhere is: no entry, and the run goes on after it. One
    // line for a run of refusals, which a scenario calling itself makes without end.
    if (!call_limit_reported_)
      platform::log_line("scenario: " + std::to_string(kMaxPendingCalls) + " calls pending; a call to " +
                         platform::cp932_to_utf8(text + 1) + " is refused");
    call_limit_reported_ = true;
    return;
  }
  if (call) call_limit_reported_ = false;
  if (call) CallStack.push_back({CurrentFile, 0, 0, ScriptPos});
  // A call that went nowhere must not stay on the stack, or the next return would run the
  // records after the call a second time.
  if (!JumpTo(call ? text + 1 : text) && call) CallStack.pop_back();
}

void TScnPlay::Return() {
  ForgetVoice();
  if (CallStack.empty()) {
    WaitState = kWaitEnded;
    return;
  }
  tagCALLDATA entry = std::move(CallStack.back());
  CallStack.pop_back();
  CurrentFile = entry.File;
  bool host_call_ended = false;
  if (entry.File.empty()) {
    if (CallStack.empty()) {
      WaitState = kWaitEnded;
      return;
    }
    entry = std::move(CallStack.back());
    CallStack.pop_back();
    CurrentFile = entry.File;
    host_call_ended = true;
  }
  if (SaveTitle.empty()) SaveTitle = CurrentFile;
  if (!OpenScript(CurrentFile, false)) {
    CurrentFile = LoadedFile;
    return;
  }
  // A return position (from a call, or from a save file) must lie inside the file it names;
  // otherwise the return fails like a missing file and the buffer keeps its file.
  if (entry.ReturnPos < 0 || uint32_t(entry.ReturnPos) >= ScbArchive->Size) {
    ScbArchive->Close();
    CurrentFile = LoadedFile;
    return;
  }
  if (!ReadScript(CurrentFile)) {
    CurrentFile = LoadedFile;
    return;
  }
  ScriptPos = entry.ReturnPos;
  FastForward = false;
  Paused = host_call_ended;
  if (host_call_ended && OnCallReturn) {
    Fire(OnCallReturn, nullptr);
    OnCallReturn = nullptr;
  }
}

void TScnPlay::LoadScenario(const std::string& name) {
  AlreadyRead = false;
  ManualSkip = false;
  HistoryOpen = false;
  CurrentFile = name;
  WaitCounter = 0;
  HotRectCount = 0;
  if (!LoadFile(name, true)) return;
  ScriptPos = 0;
  ClearRun();
  WaitState = kWaitRun;
  SetPause(false);
  Running = true;
}

void TScnPlay::ClearRun() {
  ButtonOriginX = ButtonOriginY = ButtonStepX = ButtonStepY = 0;
  TransitionsOff = false;
  ReshowWindows = false;
  DeleteButtons();
}

void TScnPlay::StartScenario(const std::string& name) {
  Reset();
  LoadScenario(name);
}

void TScnPlay::Reset() {
  Paused = true;
  WindowHiddenByUser = AlreadyRead = ManualSkip = AutoMode = WindowFrameDrawn = HistoryOpen = false;
  GalleryMode = ScenarioListMode = ClickPending = false;

  ClearHistory();
  MusicTrack = 0;
  FreePartsFiles();

  TextColour = 15;
  SwallowClick = false;
  FastForward = false;
  ChoiceTexts.clear();
  ForgetVoice();
  HostValue = 0;

  Fire(OnMenuShow, false);

  // The slots the current window pointed into are gone with the block.
  State.Clear();
  CurrentWindow = WindowSlot();

  OnButtonHover = nullptr;
  OnButtonClick = nullptr;
  HostFlag = true;

  ClearLinkWords();
  CurrentLayout = nullptr;
  SaveTitle.clear();

  ResetScreen();
  CallStack.clear();
  SetupCursors();
  OpenWindow(nullptr);
}
