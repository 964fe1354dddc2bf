// TMainForm: the frame loop. Every frame is one idle event of the application: the shell's
// mode steps, the scenario player steps once with drawing, a playing movie advances, and
// the loop then waits for the rest of the 33 ms frame. Also the title sequence with the
// opening movie, the start of a game, and the small drawing and cursor helpers.
#include <algorithm>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/frame_log.h"
#include "platform/movie_stream.h"
#include "platform/random.h"
#include "program/main_form.h"
#include "sound/sonaru.h"

namespace {
// a - b on the wrapping millisecond timer, correct across its wrap.
int32_t elapsed(uint32_t a, uint32_t b) { return int32_t(a - b); }
}  // namespace

void TMainForm::AppIdle(void*, bool& Done) {
  if (NotShown) {
    Done = true;
    return;
  }
  // The frame's work, from its start to the start of its wait, for the benchmarks.
  const bool logging = platform::frame_log_on();
  const uint64_t work_start = logging ? platform::monotonic_us() : 0;
  const int32_t state = Player ? Player->WaitState : -1;
  struct LogAtReturn {
    bool on;
    uint64_t start;
    int32_t state, mode;
    ~LogAtReturn() {
      if (on) platform::frame_log("frame", platform::monotonic_us() - start, state, mode);
    }
  } log_at_return{logging, work_start, state, Mode};
  FrameStart = platform::time_get_time();
  FrameStep();
  if (Box) Box->UpdateMovie();
  FrameDeadline = FrameStart + kFrameMs;
  FrameStart = platform::time_get_time();
  Done = false;
  // An overrun is not made up: the next frame starts at once.
  if (elapsed(FrameStart, FrameDeadline) > 0) return;
  if (Player && (Player->Skipping || Player->FastForward)) {
    // Skipping fills the frame with steps that do not draw; less than 2 ms left runs none.
    while (elapsed(FrameDeadline, FrameStart + 1) > 0 && !App.Terminated()) {
      Player->Step(false);
      platform::sleep_ms(1);
      FrameStart = platform::time_get_time();
    }
  } else if (elapsed(FrameDeadline, FrameStart + 1) > 0) {
    // The loop waits for the deadline, serving input and painting meanwhile; never longer
    // than one frame.
    App.WaitBeforeNextIdle(uint32_t(std::min(elapsed(FrameDeadline, FrameStart), kFrameMs)));
  }
}

void TMainForm::FrameStep() {
  InFrameStep = true;
  // The generator that the scenario draws from moves on every frame.
  platform::crt_rand();
  switch (Mode) {
    case kModeNone:
      InFrameStep = false;
      return;
    case kModeFirstFrame:
      StartupFrame();
      InFrameStep = false;
      return;
    case kModeTitle:
      TitleStep();
      break;
    case kModeStaffRoll:
      StaffRollStep();
      break;
    default:
      break;
  }
  if (Player && !(Box && Box->MoviePlaying)) Player->Step(true);
  InFrameStep = false;
}

void TMainForm::StartupFrame() {
  FullScreen = false;
  if (SysFile.FullScreen() == 1) EnterFullScreen();
  ReturnToTitle(true);
}

void TMainForm::ReturnToTitle(bool withMovie) {
  ShowBusyCursor();
  if (Box) Box->SizeOverrideOn = false;
  if (SysMenu) SysMenu->SetLocked(true);
  if (WinMenu) WinMenu->SetLocked(true);
  SN_SetWSMEnabled((SysFile.Mute() & tagSYSFILE::kMuteMusic) == 0);
  if (Player) {
    Player->OnEnd = nullptr;
    Player->Stop();
  }
  // The movie's decoders load on a thread of their own while the rest of this frame is
  // slept: loading them beside other work slowed that work by as much as it gained.
  if (withMovie) platform::preload_movie_streams();
  Mode = kModeTitle;
  SubMode = withMovie ? 0 : 2;
  NotShown = false;
  TitlePaused = false;
  RestoreCursor();
}

void TMainForm::TitleStep() {
  if (TitlePaused) return;
  switch (SubMode) {
    case 0: {
      if (SysMenu) SysMenu->Enabled = false;
      if (WinMenu) WinMenu->Enabled = false;
      std::string path = LocateFile("relumo_op.mpg");
      SubMode = !path.empty() && PlayMovie(path) ? 1 : 2;
      break;
    }
    case 1:
      if (!Box || !Box->MoviePlaying) {
        StopMovie();
        SubMode = 2;
      }
      break;
    case 2:
      SN_StopWSM();
      StartScenario("R_zizid");
      Mode = kModeGame;
      break;
    default:
      break;
  }
}

void TMainForm::StartScenario(const std::string& name) {
  if (!Player) return;
  Player->OnEnd = [this](TScnPlay*) { ScnEnd(); };
  Player->StartScenario(name);
}

void TMainForm::ResumeGame() {
  if (!Player) return;
  Player->OnEnd = [this](TScnPlay*) { ScnEnd(); };
  Mode = kModeGame;
  Player->SetPause(false);
  if (WinMenu) WinMenu->SetLocked(false);
  if (SysMenu) SysMenu->SetLocked(false);
  if (Player->WindowShown && WinMenu) {
    WinMenu->Enabled = true;
    WinMenu->FocusAt(LastMouseX, LastMouseY);
    WinMenu->Paint();
    RequestRedraw();
  }
}

bool TMainForm::PlayMovie(const std::string& path) {
  if (!Box) return false;
  Window.SetClientSize(800, 600);
  Box->InitDirectDraw(&Window.Presentation(), 800, 600);
  if (!Box->OpenMovie(path)) {
    Box->ReleaseDirectDraw();
    return false;
  }
  if (WinMenu) WinMenu->Enabled = false;
  Box->PlayMovie();
  return true;
}

void TMainForm::StopMovie() {
  if (Box) {
    if (Box->MoviePlaying) Box->CloseMovie();
    Box->ReleaseDirectDraw();
  }
  if (WinMenu) WinMenu->Enabled = true;
}

void TMainForm::RequestRedraw() {
  if (Player) Player->RedrawRequest = true;
}

void TMainForm::SaveScreen() {
  if (Box && StoreUnit) Box->Draw(StoreUnit, nullptr, 0, 0);
}

void TMainForm::RestoreScreen() {
  if (Box && StoreUnit) Box->Draw(nullptr, StoreUnit, 0, 0);
}

void TMainForm::ShowBusyCursor() { Screen.SetCursor(platform::PointerShape::HourGlass); }

void TMainForm::RestoreCursor() {
  Screen.SetCursor(SysFile.SystemCursor() != 0 ? platform::PointerShape::Arrow : platform::PointerShape::Game);
}

void TMainForm::FormPaint(void*) {
  if (Box) Box->DrawTo(&Window.Canvas(), nullptr);
}
