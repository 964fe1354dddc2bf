#pragma once
// A recording stand-in for libsonaru.so, for the game program's tests. Link the static
// library `sonaru_fake` into a test program in place of `sonaru`: it defines the 33 SN_
// functions of sound/sonaru.h, records every call with its arguments, and returns scripted
// results. Nothing plays.
//
//   sonaru_fake::Scope fake;                         // a clean record and script
//   sonaru_fake::SetResult("SN_GetVoiceEnabled", 0); // every later call returns 0
//   sonaru_fake::QueueResults("SN_IsVoicePlaying", {1, 1, 0});  // then the default
//   player.Step();
//   EXPECT_EQ(sonaru_fake::Log(), (std::vector<std::string>{
//       "SN_GetVoiceEnabled()", "SN_PlayVoice(voice.vpk, 1200, 3400, 100)"}));
//
// A call is written as its name and its arguments in order: integers in decimal, strings as
// they are (CP932 bytes), a null string as (null), SN_Init's window as (window).
//
// Results without a script are those of a freshly initialised library: the three flag
// queries 1, the music volume 80, the effect and voice volumes 100, a volume setter its
// argument, everything else 0. SN_GetWSMLabel and SN_GetWSMName copy the text given by
// SetTrackText for a track (an empty text for others) when their result is 0.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace sonaru_fake {

struct Call {
  std::string name;
  std::vector<std::string> args;
  // "SN_PlayWav(a.arc, se01, 100, 2000, 80, 1)"
  std::string Text() const;
};

// Every call since the last Reset, in order.
std::vector<Call> Calls();
std::vector<std::string> Log();
// The calls of one export.
std::vector<Call> CallsOf(const std::string& name);

// The result of every later call of `name`, once the queued results are used up.
void SetResult(const std::string& name, int32_t result);
// Results for the next calls of `name`, in order.
void QueueResults(const std::string& name, std::initializer_list<int32_t> results);
void SetTrackText(int track, const std::string& label, const std::string& name);
// Called with each call as it is recorded, outside the fake's lock, so that a test can merge
// the calls into a log of its own in the order things happen. Reset removes it.
void SetListener(std::function<void(const Call&)> listener);

// Forgets the calls, the scripts and the texts.
void Reset();

// Resets when made and when destroyed.
class Scope {
 public:
  Scope() { Reset(); }
  ~Scope() { Reset(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace sonaru_fake
