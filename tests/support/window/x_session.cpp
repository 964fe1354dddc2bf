/*
 * Runs a private Xvfb and a program inside it, and lets a test find, measure, capture and drive
 * the windows there. GameRun ties this together: its XServer member comes up first, its
 * constructor prepares the directories and environment, the caller fills the data directory, and
 * Start launches a Process with that environment. The window helpers take the Display that XServer
 * opens and ask the server afresh on each call, because the windows belong to another process and
 * change at any time. XServer also installs the Xlib error handler that lets a call on a vanished
 * window fail without ending the test program.
 */
#include "tests/support/window/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fstream>
#include <iterator>

#include "platform/cp932.h"
#include "program/startup/sys_file.h"
#include "tools/formats/png_writer.h"
#include "tools/scnasm/scn_asm.h"

// Last: Xlib defines macros (None, Status ...) that the program's headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace window_test {

void SleepMs(int ms) {
  // 1500 ms becomes 1 s and 500000000 ns; nanosecond values of a full second or more would be
  // refused.
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  // A signal cuts the sleep short and leaves the remaining time in t, so the next round sleeps
  // only the rest.
  while (::nanosleep(&t, &t) != 0) {
  }
}

namespace {
// In a child just forked: it is killed when the program that started it dies (a soak or a
// test stopped by a signal leaves no X server or game behind).
void die_with_parent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that dies after the prctl call. If it died between fork
  // and prctl, the child already has another parent, and this check ends it.
  if (::getppid() != parent) ::_exit(127);
}

// A window can go between the listing of the screen's windows and a question about it (a
// question box closing): the call then fails and says so, where Xlib's own handler would end
// the program. Other errors still go to that handler.
int (*xlib_error_handler)(Display*, XErrorEvent*) = nullptr;
int on_x_error(Display* x, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
  return xlib_error_handler ? xlib_error_handler(x, e) : 0;
}

// The monotonic clock keeps a wait's length right when the system time is changed.
int64_t now_ms() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
}  // namespace

// ---- X server ------------------------------------------------------------------------

XServer::XServer(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) {
    error_ = "pipe";
    return;
  }
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    die_with_parent(parent);
    ::close(fds[0]);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The write end stays open across exec, and Xvfb gets its number as text for -displayfd.
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    error_ = "fork";
    return;
  }
  // Xvfb writes the display number it took once it listens.
  std::string number;
  int64_t start = now_ms();
  while (now_ms() - start < kWaitMs) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    // The parent has closed its own write end, so if Xvfb exits early the pipe reports end of file
    // and read returns 0. The loop then stops at once and does not use up kWaitMs.
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start (is it installed?)";
    return;
  }
  name_ = ":" + number;
  // The handler is process-wide and is installed once. A second XServer would otherwise save
  // on_x_error as the previous handler, and on_x_error would call itself without end.
  if (!xlib_error_handler) xlib_error_handler = XSetErrorHandler(on_x_error);
  // Up to 100 attempts with 50 ms between them, about 5 seconds in all.
  for (int i = 0; i < 100 && !display_; ++i) {
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) SleepMs(50);
  }
  if (!display_) error_ = "cannot connect to " + name_;
}

// The connection is closed while the server still runs, because Xlib treats a lost connection as
// fatal. Xvfb then has about 2 seconds (100 times 20 ms) to end on SIGTERM before it is killed,
// and it is reaped either way.
XServer::~XServer() {
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
      SleepMs(20);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
}

// ---- Processes -----------------------------------------------------------------------

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
  int err[2] = {-1, -1};
  // Without a pipe the program still runs; its stderr is then inherited and Stderr() stays empty.
  if (::pipe(err) != 0) err[0] = err[1] = -1;
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    die_with_parent(parent);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    if (err[1] >= 0) ::dup2(err[1], 2);
    // An empty value removes the variable from the inherited environment: GameRun passes
    // WAYLAND_DISPLAY this way.
    for (const auto& [k, v] : env) {
      if (v.empty())
        ::unsetenv(k.c_str());
      else
        ::setenv(k.c_str(), v.c_str(), 1);
    }
    // The pointers refer to the strings of program and args, which live until execv replaces the
    // process. A failed execv shows up as exit code 127.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (err[1] >= 0) ::close(err[1]);
  err_fd_ = err[0];
  // Non-blocking, so that Stderr() returns when the pipe is empty and does not wait for the
  // program to write more.
  if (err_fd_ >= 0) ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (err_fd_ >= 0) ::close(err_fd_);
}

// Polls every 20 ms and tests the limit after the check, so Wait(0) checks exactly once and
// Wait(50) gives up at the fourth check, at 60. Once the process is reaped the stored status
// answers further calls, since waitpid can report an exit only once.
int Process::Wait(int ms) {
  for (int waited = 0; !reaped_; waited += 20) {
    // Draining on each round keeps the pipe from filling up; a program blocked on a full stderr
    // pipe would never exit.
    Stderr();
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      reaped_ = true;
      break;
    }
    if (waited >= ms) return -1;
    SleepMs(20);
  }
  // Collects what was written between the last drain and the exit.
  Stderr();
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  return -2;
}

// Wait(0) also reaps a process that has ended, so this call can change the object's state.
bool Process::Running() { return Wait(0) == -1; }

std::string Process::Stderr() {
  if (err_fd_ >= 0) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(err_fd_, buf, sizeof buf)) > 0) err_.append(buf, size_t(n));
  }
  return err_;
}

// ---- Windows -------------------------------------------------------------------------

namespace {

std::string window_title(Display* x, XWindowId w) {
  Atom net_name = XInternAtom(x, "_NET_WM_NAME", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so at most 4096 bytes of title are read. A window without the
  // property yields an empty title.
  if (XGetWindowProperty(x, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

bool viewable(Display* x, XWindowId w) {
  XWindowAttributes a;
  return XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
}

// Looks only at direct children of the root, where program windows sit as long as no window
// manager wraps them in frames. XQueryTree lists them from the bottom of the stack up, so of
// several matches the lowest wins.
XWindowId find_once(Display* x, const std::string& title, XWindowId except) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  XWindowId found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i)
    if (children[i] != except && window_title(x, children[i]) == title && viewable(x, children[i])) found = children[i];
  if (children) XFree(children);
  return found;
}

}  // namespace

// No window has the ID 0, so passing 0 as except excludes nothing.
XWindowId FindWindow(Display* x, const std::string& title, int ms) { return FindOtherWindow(x, title, 0, ms); }

XWindowId FindOtherWindow(Display* x, const std::string& title, XWindowId except, int ms) {
  // The search comes before the time check, so ms = 0 still looks once. Only the sleeps are
  // counted, not the time the queries take.
  for (int waited = 0;; waited += 50) {
    XSync(x, False);
    if (XWindowId w = find_once(x, title, except)) return w;
    if (waited >= ms) return 0;
    SleepMs(50);
  }
}

// A window that exists but is unmapped counts as gone, which covers a program that hides a dialog
// without destroying it.
bool WindowExists(Display* x, XWindowId w) {
  XSync(x, False);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
    for (unsigned i = 0; i < count; ++i) found = found || (children[i] == w && viewable(x, w));
  if (children) XFree(children);
  return found;
}

Geometry WindowGeometry(Display* x, XWindowId w) {
  Geometry g;
  XWindowAttributes a;
  XSync(x, False);
  // A window that has gone gives the zero geometry, so callers can test for a width of 0.
  if (!XGetWindowAttributes(x, w, &a)) return g;
  Window child;
  // The attributes' own x and y are relative to the parent and refer to the border's outer corner;
  // translating (0, 0) gives the screen position of the window's contents.
  XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &g.x, &g.y, &child);
  g.width = a.width;
  g.height = a.height;
  return g;
}

Screenshot Capture(Display* x, XWindowId w) {
  Screenshot s;
  XSync(x, False);
  XWindowAttributes a;
  // A window that is gone or not viewable gives an empty shot with width 0. Since At() does no
  // bounds check, a pass function for WaitCapture must check the size first.
  if (!XGetWindowAttributes(x, w, &a) || a.map_state != IsViewable) return s;
  XImage* image = XGetImage(x, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return s;
  s.width = a.width;
  s.height = a.height;
  s.pixels.resize(size_t(s.width) * size_t(s.height));
  for (int y = 0; y < s.height; ++y)
    for (int px = 0; px < s.width; ++px) s.pixels[size_t(y) * size_t(s.width) + size_t(px)] = uint32_t(XGetPixel(image, px, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return s;
}

bool Screenshot::Save(const std::string& path) const {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> bgr(size_t(width) * size_t(height) * 3);
  // Bottom-up rows, as the writer takes them.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p = At(x, y);
      // Row 0 goes to the last row of the buffer: with height 3, y = 0 lands in row 2. The pixel
      // 0x00112233 is stored as the bytes 33, 22, 11 in hex, blue first.
      uint8_t* d = &bgr[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
      d[0] = uint8_t(p), d[1] = uint8_t(p >> 8), d[2] = uint8_t(p >> 16);
    }
  return tools::WritePng(path, bgr.data(), width, height, width * 3, 3);
}

void SendDelete(Display* x, XWindowId w) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // Nothing here waits for the program to act on it; a caller follows up with WindowExists or
  // Process::Wait.
  XSendEvent(x, w, False, NoEventMask, &e);
  XFlush(x);
}

void Focus(Display* x, XWindowId w) {
  XRaiseWindow(x, w);
  // The server refuses focus for a window that is not viewable with BadMatch, which on_x_error
  // swallows, so the window must be mapped before this call.
  XSetInputFocus(x, w, RevertToParent, CurrentTime);
  XSync(x, False);
}

XWindowId OtherProgramWindow(Display* x) {
  Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 64, 64, 0, 0, 0);
  XMapRaised(x, w);
  XSync(x, False);
  // Waits up to 2 seconds for the window to become viewable, as Focus needs.
  for (int i = 0; i < 100 && !viewable(x, w); ++i) SleepMs(20);
  return w;
}

void PressKey(Display* x, unsigned long keysym) {
  // A keysym only selects the key; no modifier is added, so a capital letter needs Shift held
  // through PressKeys.
  KeyCode code = XKeysymToKeycode(x, KeySym(keysym));
  XTestFakeKeyEvent(x, code, True, 0);
  XTestFakeKeyEvent(x, code, False, 0);
  XSync(x, False);
}

// ---- The game ------------------------------------------------------------------------

std::string GameCaption() { return platform::cp932_to_utf8("『KESO』 体験版"); }

std::string GameRun::Program() { return GKESO_PROGRAM; }

GameRun::GameRun(int screen_width, int screen_height) : server_(screen_width, screen_height) {
  std::string base = std::filesystem::temp_directory_path().string() + "/gkeso-window-XXXXXX";
  // mkdtemp replaces the X characters in place and needs a writable, terminated buffer.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data())) root_ = buf.data();
  for (const char* sub : {"runtime", "config", "data"}) ::mkdir((root_ + "/" + sub).c_str(), 0700);
  data_dir_ = root_ + "/data";
  env_ = {{"DISPLAY", server_.Name()},      {"XDG_RUNTIME_DIR", root_ + "/runtime"},
          {"XDG_CONFIG_HOME", root_ + "/config"}, {"HOME", root_},
          {"ALSOFT_DRIVERS", "null"},       {"GDK_BACKEND", "x11"},
          {"NO_AT_BRIDGE", "1"},            {"WAYLAND_DISPLAY", ""}};
  // The toolkit's caches live to the end of the process; the leak check at the program's
  // exit leaves them out as the test run does.
  if (!std::getenv("LSAN_OPTIONS"))
    env_["LSAN_OPTIONS"] = std::string("suppressions=") + GK_SOURCE_DIR + "/scripts/lsan.supp:print_suppressions=0";
}

GameRun::~GameRun() {
  // The game must be dead before its directories are removed, or it could write into them during
  // the removal. The server, the first member, is destroyed last.
  game_.reset();
  std::error_code ec;
  if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

bool GameRun::CopySample() {
  std::error_code ec;
  // Existing files are not overwritten but reported as an error, so a second call on a filled
  // directory returns false.
  std::filesystem::copy(GK_DEMO_GAME_DIR, data_dir_, std::filesystem::copy_options::recursive, ec);
  return !ec;
}

Process& GameRun::Start(const std::vector<std::string>& args) {
  std::vector<std::string> a = args;
  if (a.empty()) a.push_back(data_dir_);
  // The new process starts before the assignment destroys the old one, so on a second call both
  // run for a moment, and references from the earlier Start become invalid.
  game_ = std::make_unique<Process>(Program(), a, env_);
  return *game_;
}

bool ReplaceStartFile(const std::string& data_dir, const std::string& records) {
  std::string path = data_dir + "/KESO_zizid.SCB";
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tools::ScenarioSource source, start;
  std::string error;
  if (!tools::ReadScenarioArchive(archive, source, error)) return false;
  // The records are assembled as a scenario of their own with the file line put in front; only the
  // resulting bytes are carried over into the archive.
  if (!tools::AssembleScenario("file \"R_zizid\"\n" + records, start, error) || start.files.empty()) return false;
  bool replaced = false;
  for (auto& file : source.files)
    if (file.name == "R_zizid") file.bytes = start.files[0].bytes, replaced = true;
  std::vector<uint8_t> rebuilt = tools::BuildScenarioArchive(source);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(rebuilt.data()), std::streamsize(rebuilt.size()));
  return replaced && bool(out);
}

bool WriteFullScreenSettings(const std::string& data_dir) {
  tagSYSFILE sys;
  sys.Reset();
  sys.SetFullScreen(1);
  std::error_code ec;
  // An existing directory is fine, and a failed creation shows when the file below cannot be
  // opened.
  std::filesystem::create_directory(data_dir + "/Saves", ec);
  std::ofstream out(data_dir + "/Saves/KESO_zizidX.SAV", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sys.Bytes.data()), std::streamsize(sys.Bytes.size()));
  return bool(out);
}

XWindowId GameRun::MainWindow(int ms) { return FindWindow(server_.X(), GameCaption(), ms); }

}  // namespace window_test
