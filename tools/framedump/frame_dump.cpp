// The frame dump: the engine as the game's start-up builds it, driven frame by frame on a
// fake clock, with the screen written to PNG files.
#include "tools/framedump/frame_dump.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"
#include "platform/random.h"
#include "program/startup/engine_start.h"
#include "tools/formats/png_writer.h"

namespace tools {

namespace {
// Length of one frame on the manual clock, in milliseconds. RunFrame adds it to the frame's start
// time, so a frame takes this long in engine time however long the host needs to compute it.
constexpr int32_t kFrameMs = 33;
}  // namespace

FrameDump::FrameDump() = default;

FrameDump::~FrameDump() {
  // The player deletes its surfaces through the compositor, so it goes first.
  player_.reset();
  box_.reset();
}

// Builds in dependency order: compositor, player on top of it, hooks, archives, and last the
// fonts, layouts and cursor, some of which are read from the data archive. A false return comes
// before the text set-up, so the object is then not ready for Start or Load.
bool FrameDump::Open(const FrameDumpSettings& s, std::string& error) {
  // Seeding comes before the engine is built, so numbers drawn during set-up follow from
  // random_seed as well and a run can be repeated.
  platform::crt_srand(s.random_seed);
  // The settings of a first start, with the run's speed and auto-mode wait.
  tagSYSFILE sys;
  sys.Reset();
  box_ = CreateCompositor();
  player_ = CreatePlayer(*box_, sys);
  TScnPlay& p = *player_;
  p.SetTextSpeed(s.text_speed);
  p.SetAutoTextSpeed(s.text_speed);
  p.SetAutoWait(s.auto_wait);
  // The window's presentation is the screen unit itself here: a redraw only forgets what
  // changed.
  p.OnRedraw = [this](TScnPlay*) {
    ++redraws_;
    box_->Screen->ResetDirty();
  };
  // There is no host program behind this player, so host commands and file changes are answered
  // with 0 and otherwise ignored.
  p.OnCommand = [](const char*) { return 0; };
  p.OnFileChange = [](const char*) { return 0; };
  p.SkipReadLimit = true;

  ArchivesOpened opened = OpenArchives(p, s.scenario_archive, s.image_pack, s.data_archive);
  // Only the scenario archive is required, but one that is named must open.
  if (!opened.scenario) {
    error = "cannot open the scenario archive " + s.scenario_archive;
    return false;
  }
  // An empty path means the archive was not asked for, so its failure to open counts as an error
  // only when a path was given.
  if (!s.image_pack.empty() && !opened.image) {
    error = "cannot open the image pack " + s.image_pack;
    return false;
  }
  if (!s.data_archive.empty() && !opened.data) {
    error = "cannot open the data archive " + s.data_archive;
    return false;
  }

  // The history's scroll bar, as the start-up loads it (here only when the archive has it).
  if (p.DataArchive->FindIndex("Data\\VscrBar.mbf") >= 0) p.LoadScrollBar("Data\\VscrBar.mbf");
  std::vector<std::string> fonts = DefaultFontList();
  std::string face;
  ChooseFont(sys, fonts, face);
  SetupBoxFont(*box_, face);
  CreateTextLayouts(*box_, *p.DataArchive, /*quiet=*/true);
  ApplyGlyphSettings(*box_, sys);
  CopyTablesToPlayer(sys, p);
  LoadCursorSprite(*box_, *p.DataArchive);
  // Only remembered here. Start applies it, because starting a scenario switches auto mode off
  // again.
  auto_mode_ = s.auto_mode;
  return true;
}

// The flag is cleared and the hook installed before StartScenario, so an end reported while the
// scenario is starting is still seen by Ended.
void FrameDump::Start(const std::string& file) {
  ended_ = false;
  player_->OnEnd = [this](TScnPlay*) { ended_ = true; };
  player_->StartScenario(file);
  // A new game leaves auto mode; the host's setting comes back after it.
  player_->SetAutoMode(auto_mode_);
}

bool FrameDump::Save(const std::string& path) { return player_->SaveToFile(path, nullptr); }

bool FrameDump::Load(const std::string& path) {
  // The file is checked while the current scenario is still untouched; a file refused here leaves
  // the player running as before.
  if (!player_->CheckSaveFile(path)) return false;
  ended_ = false;
  // The end hook is detached before Stop, so that stopping the old scenario cannot mark the loaded
  // one as ended. It is put back once the load has succeeded.
  player_->OnEnd = nullptr;
  player_->Stop();
  if (!player_->LoadFromFile(path)) return false;
  player_->OnEnd = [this](TScnPlay*) { ended_ = true; };
  return true;
}

void FrameDump::Deliver(const FrameInput& in) {
  TScnPlay& p = *player_;
  switch (in.kind) {
    case FrameInput::kLeftClick:
    case FrameInput::kRightClick:
      // The pointer is moved to the spot first, so the player has the new position before the
      // press arrives. Only the press is sent; no release follows it.
      p.MouseMove(0, in.x, in.y);
      p.MouseDown(in.kind == FrameInput::kLeftClick ? 0 : 1, 0, in.x, in.y);
      break;
    case FrameInput::kMove:
      p.MouseMove(0, in.x, in.y);
      break;
    case FrameInput::kKeyDown:
      p.KeyDown(in.key, 0);
      break;
    case FrameInput::kKeyUp:
      p.KeyUp(in.key, 0);
      break;
    case FrameInput::kHistory:
      p.ToggleHistory();
      break;
    case FrameInput::kWheelUp:
      p.WheelUp();
      break;
    case FrameInput::kWheelDown:
      p.WheelDown();
      break;
  }
}

// Time here moves only through the manual clock. With a start at 1000 the deadline is 1033: the
// drawing step runs at 1000 and, while skipping, undrawn steps run at 1000, 1001 and so on up to
// 1031, provided the steps themselves leave the clock alone.
void FrameDump::RunFrame() {
  uint32_t start = clock_.NowMs();
  platform::crt_rand();  // the game's loop draws one number every frame
  player_->Step(true);
  uint32_t deadline = start + kFrameMs;
  // Tested once, after the drawing step. If skipping stops partway through the loop, the remaining
  // undrawn steps of this frame still run.
  if (player_->Skipping || player_->FastForward) {
    while (clock_.NowMs() + 1 < deadline) {
      player_->Step(false);
      clock_.Advance(1);
    }
  }
  // Sets the time outright rather than adding to it, so a frame ends exactly 33 ms after its start
  // whether or not the loop above ran.
  clock_.Set(deadline);
  ++frames_;
}

// Writes the screen unit as the last step left it; no drawing is triggered here.
bool FrameDump::WriteScreen(const std::string& path, std::string& error) const {
  const TDIBUnit* s = box_->Screen;
  if (WritePng(path, s->Pixels, s->Width, s->Height, s->Stride, s->BytesPerPixel)) return true;
  error = "cannot write " + path;
  return false;
}

// Reads the field by hand instead of passing the pattern to printf, so a stray % in a path stays
// plain text. For frame 7, "frame%04d.png" gives "frame0007.png" and "50%_%d.png" gives
// "50%_7.png": the first % does not begin a field, so the search goes on to the next. Only the
// first field found is replaced.
std::string FrameDumpPath(const std::string& pattern, int32_t frame) {
  std::string number = std::to_string(frame);
  size_t pos = pattern.find('%');
  while (pos != std::string::npos) {
    size_t i = pos + 1;
    bool zero = i < pattern.size() && pattern[i] == '0';
    if (zero) ++i;
    // Digits are taken only while the width is below 100, which bounds it at 999. In "%1234d" the
    // loop stops before the 4, which is not a d, so that text is not treated as a field.
    size_t width = 0;
    while (i < pattern.size() && std::isdigit(uint8_t(pattern[i])) && width < 100) width = width * 10 + size_t(pattern[i++] - '0');
    if (i < pattern.size() && pattern[i] == 'd') {
      std::string field = number;
      // A number already as long as the width is kept whole: frame 12345 under %04d gives 12345.
      if (field.size() < width) field.insert(0, width - field.size(), zero ? '0' : ' ');
      return pattern.substr(0, pos) + field + pattern.substr(i + 1);
    }
    pos = pattern.find('%', pos + 1);
  }
  // Room for the longest case: the dash, the eleven characters of the lowest 32-bit number and the
  // terminating zero make 13.
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%04d", int(frame));
  size_t dot = pattern.find_last_of('.');
  size_t sep = pattern.find_last_of("/\\");
  // A dot before the last separator belongs to a directory name, so "out.d/shot" becomes
  // "out.d/shot-0007", while "shot.png" becomes "shot-0007.png".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return pattern + suffix;
  return pattern.substr(0, dot) + suffix + pattern.substr(dot);
}

// Opens the engine, loads or starts, writes what was asked for frame 0, then repeats input, step,
// picture and save for each frame. The first failure ends the run, and written keeps the paths of
// the pictures finished before it.
bool RunFrameDump(const FrameDumpRun& run, std::vector<std::string>& written, std::string& error) {
  FrameDump dump;
  if (!dump.Open(run.settings, error)) return false;
  if (!run.load.empty()) {
    if (!dump.Load(run.load)) {
      error = "cannot load the save file " + run.load;
      return false;
    }
  } else {
    dump.Start(run.settings.start_file);
    // A start file that is not there would run nothing and look like a scenario that ended.
    if (!dump.Player().Running) {
      error = "the scenario archive has no file " + run.settings.start_file;
      return false;
    }
  }
  std::vector<FrameInput> inputs = run.inputs;
  // A stable sort keeps inputs of the same frame in the order they were given, so a key press
  // followed by its release on one frame is delivered that way round.
  std::stable_sort(inputs.begin(), inputs.end(), [](const FrameInput& a, const FrameInput& b) { return a.frame < b.frame; });
  // A membership test, so a frame listed twice in dumps is still written once.
  auto wanted = [&](int32_t frame) { return std::find(run.dumps.begin(), run.dumps.end(), frame) != run.dumps.end(); };
  auto write = [&](int32_t frame) {
    std::string path = FrameDumpPath(run.output, frame);
    if (!dump.WriteScreen(path, error)) return false;
    written.push_back(path);
    return true;
  };
  // Goes through the whole list instead of stopping at the first match, since several save files
  // may name the same frame.
  auto save = [&](int32_t frame) {
    for (const FrameDumpRun::SaveAt& at : run.saves) {
      if (at.frame != frame) continue;
      if (!dump.Save(at.path)) {
        error = "cannot write the save file " + at.path;
        return false;
      }
    }
    return true;
  };
  // Frame 0 is the state straight after the start or load, before any input or step. Here as in
  // the loop, the picture is written before the save files.
  if ((wanted(0) && !write(0)) || !save(0)) return false;
  size_t next = 0;
  for (int32_t frame = 1; frame <= run.frames; ++frame) {
    // Checked before the frame's inputs are delivered. Pictures and saves asked for frames after
    // this point are simply not made, and the run still counts as a success.
    if (run.stop_at_end && dump.Ended()) break;
    while (next < inputs.size() && inputs[next].frame <= frame) dump.Deliver(inputs[next++]);
    dump.RunFrame();
    if ((wanted(frame) && !write(frame)) || !save(frame)) return false;
  }
  return true;
}

const char kFrameDumpUsage[] =
    "usage: framedump --scb ARCHIVE [options]\n"
    "Runs a scenario with the real engine and no window, and writes the screen to PNG files.\n"
    "  --scb FILE        scenario archive (required)\n"
    "  --bmx FILE        image pack\n"
    "  --arc FILE        data archive (window images, cursors, menus)\n"
    "  --start NAME      first scenario file (default R_zizid)\n"
    "  --frames N        frames of 33 ms to run (default 300)\n"
    "  --speed N         text speed: 0 no wait, 1 fast, 2 normal, 3 slow (default 1)\n"
    "  --auto            auto mode; --autowait N sets its page pause (default 30)\n"
    "  --seed N          seed of the random generator (default 1)\n"
    "  --click F:X,Y     left click before frame F; --rclick the same with the right button\n"
    "  --move F:X,Y      pointer move before frame F\n"
    "  --key F:CODE      key press before frame F (13 Enter, 17 Ctrl, 32 Space); --keyup\n"
    "  --history F       the history button before frame F (opens or closes the view)\n"
    "  --wheelup F       one notch of the mouse wheel before frame F; --wheeldown\n"
    "  --dump F[,F...]   write the screen after these frames (0: after the start)\n"
    "  --every N         write the screen after every N-th frame\n"
    "  --save F:PATH     write a save file after frame F (0: after the start)\n"
    "  --load PATH       load a save file instead of starting --start\n"
    "  --out PATTERN     output files, %04d standing for the frame (default frame%04d.png)\n"
    "  --past-end        keep running frames after the scenario ended\n";

namespace {

// The whole text has to be a number: for "12x" strtol stops at the x and the value is refused. The
// caller's variable changes only on success.
bool parse_int(const std::string& s, int32_t& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(s.c_str(), &end, 10);
  if (*end != 0 || n < INT32_MIN || n > INT32_MAX) return false;
  v = int32_t(n);
  return true;
}

// "F:X,Y" or "F:CODE".
bool parse_event(const std::string& s, FrameInput& in, bool point) {
  // Splits at the first colon. As a point, "12:300,40" gives frame 12, x 300 and y 40; as a key,
  // "12:13" gives frame 12 and code 13. Frame 0 is refused because inputs are delivered before a
  // step, and the first step is frame 1.
  size_t colon = s.find(':');
  if (colon == std::string::npos || !parse_int(s.substr(0, colon), in.frame) || in.frame < 1) return false;
  std::string rest = s.substr(colon + 1);
  if (!point) return parse_int(rest, in.key);
  size_t comma = rest.find(',');
  return comma != std::string::npos && parse_int(rest.substr(0, comma), in.x) && parse_int(rest.substr(comma + 1), in.y);
}

}  // namespace

bool ParseFrameDumpArgs(const std::vector<std::string>& args, FrameDumpRun& run, std::string& error) {
  // The tool's own default, replacing the 0 of the struct; a later --frames overrides it.
  run.frames = 300;
  int32_t every = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      error.clear();
      return false;
    }
    if (a == "--auto") {
      run.settings.auto_mode = true;
      continue;
    }
    if (a == "--past-end") {
      run.stop_at_end = false;
      continue;
    }
    // The options without a value were handled above, so the rest need a following argument. An
    // unknown option in last place also ends up here, which is why the message names both causes.
    if (i + 1 >= args.size()) {
      error = a + ": unknown option or missing value";
      return false;
    }
    const std::string& v = args[++i];
    bool ok = true;
    FrameInput in;
    int32_t n = 0;
    if (a == "--scb") run.settings.scenario_archive = platform::utf8_to_cp932(v);
    else if (a == "--bmx") run.settings.image_pack = platform::utf8_to_cp932(v);
    else if (a == "--arc") run.settings.data_archive = platform::utf8_to_cp932(v);
    else if (a == "--start") run.settings.start_file = platform::utf8_to_cp932(v);
    else if (a == "--out") run.output = v;
    else if (a == "--load") run.load = platform::utf8_to_cp932(v);
    else if (a == "--save") {
      // Only the first colon separates the frame, so a path with a drive letter, as in
      // "10:C:\a.sav", stays whole.
      const size_t colon = v.find(':');
      FrameDumpRun::SaveAt at;
      ok = colon != std::string::npos && colon + 1 < v.size() && parse_int(v.substr(0, colon), at.frame) &&
           at.frame >= 0;
      if (ok) {
        at.path = platform::utf8_to_cp932(v.substr(colon + 1));
        run.saves.push_back(at);
      }
    }
    else if (a == "--frames") ok = parse_int(v, run.frames) && run.frames >= 0;
    else if (a == "--speed") ok = parse_int(v, run.settings.text_speed);
    else if (a == "--autowait") ok = parse_int(v, run.settings.auto_wait);
    else if (a == "--seed") ok = parse_int(v, n) && (run.settings.random_seed = uint32_t(n), true);
    else if (a == "--every") ok = parse_int(v, every) && every > 0;
    else if (a == "--click" || a == "--rclick" || a == "--move") {
      in.kind = a == "--click" ? FrameInput::kLeftClick : a == "--rclick" ? FrameInput::kRightClick : FrameInput::kMove;
      ok = parse_event(v, in, true);
      if (ok) run.inputs.push_back(in);
    } else if (a == "--key" || a == "--keyup") {
      in.kind = a == "--key" ? FrameInput::kKeyDown : FrameInput::kKeyUp;
      ok = parse_event(v, in, false);
      if (ok) run.inputs.push_back(in);
    } else if (a == "--history" || a == "--wheelup" || a == "--wheeldown") {
      in.kind = a == "--history" ? FrameInput::kHistory : a == "--wheelup" ? FrameInput::kWheelUp : FrameInput::kWheelDown;
      ok = parse_int(v, in.frame) && in.frame >= 1;
      if (ok) run.inputs.push_back(in);
    } else if (a == "--dump") {
      size_t start = 0;
      // The loop also runs when start equals the length, so the empty item after a trailing comma
      // in "1,2," is examined and refused rather than overlooked.
      while (ok && start <= v.size()) {
        size_t comma = v.find(',', start);
        std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        ok = parse_int(item, n) && n >= 0;
        if (ok) run.dumps.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else {
      error = a + ": unknown option";
      return false;
    }
    if (!ok) {
      error = a + " " + v + ": bad value";
      return false;
    }
  }
  if (run.settings.scenario_archive.empty()) {
    error = "--scb is required";
    return false;
  }
  // Expanded only after the whole command line has been read, because --frames may follow --every.
  // With 100 and 300 this adds 100, 200 and 300.
  for (int32_t f = every; every > 0 && f <= run.frames; f += every) run.dumps.push_back(f);
  return true;
}

}  // namespace tools
