#pragma once
// A player over a scenario archive assembled from source text, with every hook and every
// sound-library call written to one log in the order they happen.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "tests/support/sonaru_fake/sonaru_fake.h"
#include "tools/scnasm/scn_asm.h"
#include "platform/headless/manual_clock.h"
#include "platform/testing/recording_message_boxes.h"

namespace scn_test {

// Source text is UTF-8, while plain literals in the tests are CP932: Japanese sources are
// written as u8 literals.
inline std::string u8(std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

class ScnFixture {
 public:
  explicit ScnFixture(std::string_view source) {
    std::string error;
    EXPECT_TRUE(tools::AssembleScenarioArchive(source, archive, error)) << error;
    player.ScbArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.ScbArchive->OpenMemory(archive.data(), archive.size()));
  }

  // Every hook and every sound call appends to log, sound calls as the stand-in writes them.
  void RecordAll() {
    auto note = [this](std::string s) { log.push_back(std::move(s)); };
    TScnPlay& p = player;
    p.OnRedraw = [note](TScnPlay*) { note("OnRedraw"); };
    p.OnBeforeRedraw = [note](TScnPlay*) { note("OnBeforeRedraw"); };
    p.OnWait = [note](TScnPlay*) { note("OnWait"); };
    p.OnScriptEvent = [note](int32_t v) { note("OnScriptEvent " + std::to_string(v)); };
    p.OnHistoryClose = [note](TScnPlay*) { note("OnHistoryClose"); };
    p.OnWindowChange = [note](TScnPlay*) { note("OnWindowChange"); };
    p.OnScreenRebuilt = [note](TScnPlay*) { note("OnScreenRebuilt"); };
    p.OnWindowDraw = [note](TScnPlay*) { note("OnWindowDraw"); };
    p.OnEnd = [note](TScnPlay* s) { note(s ? "OnEnd with sender" : "OnEnd"); };
    p.OnFlagChange = [note](int32_t n) { note("OnFlagChange " + std::to_string(n)); };
    p.OnRegisterChange = [note](int32_t n) { note("OnRegisterChange " + std::to_string(n)); };
    p.OnFileChange = [note](const char* f) {
      note(std::string("OnFileChange ") + f);
      return 0;
    };
    p.OnHostFlagChange = [note](TScnPlay*) { note("OnHostFlagChange"); };
    p.OnWindowShow = [note](bool b) { note(std::string("OnWindowShow ") + (b ? "true" : "false")); };
    p.OnMenuShow = [note](bool b) { note(std::string("OnMenuShow ") + (b ? "true" : "false")); };
    p.OnHostValueChange = [note](int32_t v) { note("OnHostValueChange " + std::to_string(v)); };
    p.OnReadSkipCancel = [note](TScnPlay*) { note("OnReadSkipCancel"); };
    // The library's recording stand-in answers the sound calls; they join the log as they
    // are made.
    BindSoundLibrary(p.Sound);
    sonaru_fake::SetListener([note](const sonaru_fake::Call& c) { note(c.Text()); });
  }

  // Loads a file and runs it, as the host's start of a game does.
  void Load(const std::string& file) { player.LoadScenario(file); }

  // The values of 'event' records, in the order they ran.
  void CollectEvents() {
    player.OnScriptEvent = [this](int32_t v) { events.push_back(v); };
  }

  // One frame: a drawing step, then 33 ms of the fake clock.
  void Frame() {
    player.Step(true);
    clock.Advance(33);
  }
  // Frames until the scenario has ended (the player pauses in its end state or stops
  // running); the number of frames run, or -1 when it did not end within max.
  int RunToEnd(int max = 1000) {
    for (int n = 1; n <= max; ++n) {
      Frame();
      if (!player.Running || (player.Paused && player.WaitState == TScnPlay::kWaitEnded)) return n;
    }
    return -1;
  }

  std::string LastHistory() const {
    const char* line = player.GetHistoryLine(player.HistoryCount - 1);
    return line ? line : "(none)";
  }

  platform::RecordingMessageBoxes boxes;
  platform::ScopedMessageBoxes boxes_installed{&boxes};
  platform::ManualClock clock{1000};
  platform::ScopedClock clock_installed{&clock};
  std::vector<uint8_t> archive;  // the reader reads it in place
  TScnPlay player;
  std::vector<std::string> log;
  std::vector<int32_t> events;
  // Last, so that it goes first: the listener never outlives the log. Results are scripted
  // through sonaru_fake (SetResult), which answers like a fresh library meanwhile.
  sonaru_fake::Scope sound_fake;
};

}  // namespace scn_test
