#pragma once
// Window tests: a private X server (Xvfb on a display it picks itself), the game program
// run in it with its own lock, configuration and data directories, and the small Xlib
// helpers such a test needs: finding a window by its title, its geometry, a screenshot,
// the window manager's close request, focus and keys. Every wait is bounded.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
typedef unsigned long XWindowId;

namespace window_test {

constexpr int kWaitMs = 20000;

class XServer {
 public:
  XServer(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }  // ":N"
  Display* X() const { return display_; }
  std::string Error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  std::string error_;
};

// One run of a program; killed when the object goes, if it still runs.
class Process {
 public:
  Process(const std::string& program, const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit code, or -1 when it did not end within ms (or died of a signal: -2).
  int Wait(int ms);
  bool Running();
  // What it wrote on stderr so far (only when capture was asked for).
  std::string Stderr();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool reaped_ = false;
  int err_fd_ = -1;
  std::string err_;
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// 0x00RRGGBB words, top row first.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // Pixels of a rectangle (right and bottom exclusive) whose colour passes a test.
  template <class F>
  int Count(int left, int top, int right, int bottom, F pass) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += pass(At(x, y)) ? 1 : 0;
    return n;
  }
  bool Save(const std::string& path) const;
};

// The top-level window whose title (UTF-8) is title, waiting up to ms; 0 when none came.
XWindowId FindWindow(Display* x, const std::string& title, int ms = kWaitMs);
// A window with that title that is not except (the program's message box over its window).
XWindowId FindOtherWindow(Display* x, const std::string& title, XWindowId except, int ms = kWaitMs);
bool WindowExists(Display* x, XWindowId w);
// Position on the screen and size.
Geometry WindowGeometry(Display* x, XWindowId w);
// Waits until pass(geometry) or ms passed; the last geometry read.
template <class F>
Geometry WaitGeometry(Display* x, XWindowId w, F pass, int ms = kWaitMs);
Screenshot Capture(Display* x, XWindowId w);
// Captures until pass(shot) holds, up to ms; the last capture.
template <class F>
Screenshot WaitCapture(Display* x, XWindowId w, F pass, int ms = kWaitMs);
// The window manager's close request (WM_PROTOCOLS / WM_DELETE_WINDOW).
void SendDelete(Display* x, XWindowId w);
// Gives the window the keyboard focus (there is no window manager).
void Focus(Display* x, XWindowId w);
// A small window of another program, mapped; focusing it takes the focus from the game.
XWindowId OtherProgramWindow(Display* x);
// A key press and release through the XTEST extension, to the focused window.
void PressKey(Display* x, unsigned long keysym);
void SleepMs(int ms);

// The game under a private X server: a fresh copy of a data directory, its own runtime
// (lock) and configuration directories, the null sound driver.
class GameRun {
 public:
  // data_dir is filled by the caller before Start (WriteGame or a copy of the sample).
  explicit GameRun(int screen_width = 1280, int screen_height = 800);
  ~GameRun();

  const std::string& DataDir() const { return data_dir_; }
  // Fills the data directory with a fresh copy of the sample game.
  bool CopySample();
  std::map<std::string, std::string>& Env() { return env_; }
  XServer& Server() { return server_; }
  Process& Start(const std::vector<std::string>& args = {});
  Process& Game() { return *game_; }
  bool Started() const { return game_ != nullptr; }
  // The game's main window, once it is mapped.
  XWindowId MainWindow(int ms = kWaitMs);

  static std::string Program();

 private:
  XServer server_;
  std::string root_;
  std::string data_dir_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<Process> game_;
};

// The game's caption in UTF-8.
std::string GameCaption();
// Replaces the scenario archive's start file "R_zizid" with the given source (UTF-8 in the
// assembler's form, without its file line).
bool ReplaceStartFile(const std::string& data_dir, const std::string& records);
// A settings file of a first start with the full-screen setting on.
bool WriteFullScreenSettings(const std::string& data_dir);

// Reads every step ms until pass holds on what it read or ms passed; the last reading.
template <class Read, class F>
auto Poll(Read read, F pass, int ms, int step) {
  auto value = read();
  for (int waited = 0; !pass(value) && waited < ms; waited += step) {
    SleepMs(step);
    value = read();
  }
  return value;
}

template <class F>
Geometry WaitGeometry(Display* x, XWindowId w, F pass, int ms) {
  return Poll([&] { return WindowGeometry(x, w); }, pass, ms, 50);
}

template <class F>
Screenshot WaitCapture(Display* x, XWindowId w, F pass, int ms) {
  return Poll([&] { return Capture(x, w); }, pass, ms, 100);
}

}  // namespace window_test
