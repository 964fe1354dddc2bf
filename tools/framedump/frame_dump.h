#pragma once
// The frame dump: the real engine (compositor, text layouts, scenario player and archives,
// set up as the game's start-up sets them up) run without a window on a manual clock. A run
// starts a scenario file, steps frames of 33 ms, delivers scripted clicks, moves and keys
// before the frames they belong to, and writes the screen unit to PNG files after chosen
// frames. It is how tests, and anyone debugging a scenario, see what the engine draws.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless/manual_clock.h"

class TDIBBox;
class TScnPlay;

namespace tools {

// One scripted input, delivered before the step of its frame (frames count from 1).
struct FrameInput {
  // kHistory is the host's history button (open or close the view); the wheel kinds turn
  // the mouse wheel one notch.
  enum Kind { kLeftClick, kRightClick, kMove, kKeyDown, kKeyUp, kHistory, kWheelUp, kWheelDown };
  Kind kind = kLeftClick;
  int32_t frame = 1;
  int32_t x = 0, y = 0;  // clicks and moves, in screen pixels
  int32_t key = 0;       // keys: the platform's virtual-key code (13 Enter, 17 Ctrl, 32 Space)
};

struct FrameDumpSettings {
  // Program paths (CP932). Only the scenario archive is required.
  std::string scenario_archive;
  std::string image_pack;
  std::string data_archive;
  std::string start_file = "R_zizid";
  int32_t text_speed = 1;  // the settings' defaults
  int32_t auto_wait = 30;
  bool auto_mode = false;
  uint32_t random_seed = 1;
};

class FrameDump {
 public:
  FrameDump();
  ~FrameDump();
  FrameDump(const FrameDump&) = delete;
  FrameDump& operator=(const FrameDump&) = delete;

  // Builds the engine and opens the archives. False with error when an archive does not
  // open; only the scenario archive is required.
  bool Open(const FrameDumpSettings& settings, std::string& error);
  // Starts a scenario file as the title screen does: a full reset, then its first record.
  void Start(const std::string& file);
  // Saves the running scenario to a save file (a program path), as the quick save does, and
  // loads one as the quick load does: the player stopped, then the file loaded. False when
  // the file cannot be written, or is refused (the game then runs on as it was).
  bool Save(const std::string& path);
  bool Load(const std::string& path);

  void Deliver(const FrameInput& input);
  // One frame of the game's loop: a drawing step, and while the player skips, further
  // steps without drawing, 1 ms apart, until the frame's 33 ms are used up.
  void RunFrame();
  // Frames run since the engine was built.
  int32_t FrameCount() const { return frames_; }
  // The scenario reached its end (the player's end hook fired).
  bool Ended() const { return ended_; }
  int32_t Redraws() const { return redraws_; }

  bool WriteScreen(const std::string& path, std::string& error) const;

  TDIBBox& Box() { return *box_; }
  TScnPlay& Player() { return *player_; }
  platform::ManualClock& Clock() { return clock_; }

 private:
  platform::ManualClock clock_{1000};
  platform::ScopedClock clock_installed_{&clock_};
  std::unique_ptr<TDIBBox> box_;
  std::unique_ptr<TScnPlay> player_;
  int32_t frames_ = 0;
  int32_t redraws_ = 0;
  bool ended_ = false;
  bool auto_mode_ = false;
};

// A whole run as the command-line tool makes it.
struct FrameDumpRun {
  FrameDumpSettings settings;
  int32_t frames = 0;                 // frames to run after the start
  std::vector<FrameInput> inputs;     // in any order
  std::vector<int32_t> dumps;         // frames after which the screen is written; 0 is the start
  std::string output = "frame%04d.png";  // native path with one %d-style field for the frame
  bool stop_at_end = true;            // no frames after the scenario ended
  // Save files (program paths) written after the frames they name, after that frame's
  // picture; 0 is the start.
  struct SaveAt {
    int32_t frame = 0;
    std::string path;
  };
  std::vector<SaveAt> saves;
  std::string load;                   // a save file loaded in place of the start file
};

// Runs it; the paths written are appended to written. False with error when the engine
// cannot be built or a picture cannot be written.
bool RunFrameDump(const FrameDumpRun& run, std::vector<std::string>& written, std::string& error);
// The output path of one frame: the pattern's first %d field (with an optional width and
// zero flag, such as %04d) replaced by the number; without a field, "-NNNN" goes before the
// extension.
std::string FrameDumpPath(const std::string& pattern, int32_t frame);
// Command-line arguments (argv[0] excluded), UTF-8 as the system gives them: archive paths
// and the start file become CP932, the output pattern stays native. False with error, or
// with an empty error when help was asked for.
bool ParseFrameDumpArgs(const std::vector<std::string>& args, FrameDumpRun& run, std::string& error);
extern const char kFrameDumpUsage[];

}  // namespace tools
