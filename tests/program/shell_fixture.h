#pragma once
// The main window in process: a game directory written by the format writers, the window,
// the application loop and the desktop as fakes, message boxes recorded, the manual clock,
// and the sound library's recording stand-in. The form changes into the game directory;
// the fixture changes back when it ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/headless/manual_clock.h"
#include "platform/message_box.h"
#include "platform/testing/fake_application.h"
#include "platform/testing/fake_desktop.h"
#include "platform/testing/fake_form_window.h"
#include "platform/testing/fake_movie_stream.h"
#include "platform/testing/fake_presenter.h"
#include "platform/testing/recording_message_boxes.h"
#include "program/main_form.h"
#include "tests/program/game_dir.h"
#include "tests/support/sonaru_fake/sonaru_fake.h"
#include "tests/support/temp_dir.h"

namespace shell_test {

// Plain literals are CP932 in these tests; sources for the assembler are u8 literals.
inline std::string u8(std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

class ShellFixture {
 public:
  explicit ShellFixture(const GameFiles& files = GameFiles(), bool write = true) {
    if (write) {
      EXPECT_TRUE(WriteGame(game.path(), files));
    }
    env.program_dir = game.path();
    env.install_path = [this] { return install_path; };
    env.mountinfo = [this] { return mountinfo; };
  }
  ~ShellFixture() {
    form.reset();
    sonaru_fake::Reset();
  }

  // The constructor alone.
  TMainForm& Construct() {
    form = std::make_unique<TMainForm>(window, app, desktop, env);
    return *form;
  }
  // The constructor and FormCreate, as the program's entry runs them.
  TMainForm& Start() {
    Construct();
    form->FormCreate(form.get());
    return *form;
  }
  // Start, then the window shown.
  TMainForm& Show() {
    Start();
    window.Show();
    return *form;
  }

  // A settings file in the game directory, as a previous run left it.
  void WriteSettings(const tagSYSFILE& sys) {
    EXPECT_TRUE(platform::make_directory("Saves"));
    EXPECT_TRUE(platform::write_whole_file(TMainForm::kSettingsPath, sys.Bytes.data(), sys.Bytes.size()));
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes.shown) texts.push_back(b.text);
    return texts;
  }
  std::vector<std::string> SoundCalls() const { return sonaru_fake::Log(); }

  // One idle event of the loop; the loop's wait, when one was asked for, passes on the
  // clock before the next. True when the handler said done.
  bool Frame() {
    size_t waits = app.waits.size();
    bool done = app.Idle();
    if (app.waits.size() > waits) clock.Advance(app.waits.back());
    return done;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  testing_support::TempDir game;
  testing_support::ScopedChdir back_afterwards{game.path()};
  platform::ManualClock clock{1000};
  platform::ScopedClock clock_installed{&clock};
  platform::RecordingMessageBoxes boxes;
  platform::ScopedMessageBoxes boxes_installed{&boxes};
  sonaru_fake::Scope sound;
  platform::FakePresenterSystem presenters;
  platform::ScopedPresenterSystem presenters_installed{&presenters};
  platform::FakeMovieStreamSystem movies;
  platform::ScopedMovieStreamSystem movies_installed{&movies};
  platform::FakeApplication app;
  platform::FakeFormWindow window{&app};
  platform::FakeDesktop desktop{1920, 1080};
  std::string install_path;  // the registry value
  std::string mountinfo;     // the mount table
  ShellEnvironment env;
  std::unique_ptr<TMainForm> form;
};

// A mount table line for an optical disc mounted at path (octal escapes as the table writes).
inline std::string disc_mount(const std::string& escaped_path, const char* type = "iso9660") {
  return "40 25 11:0 / " + escaped_path + " ro,nosuid,nodev,relatime shared:300 - " + type + " /dev/sr0 ro\n";
}

}  // namespace shell_test
