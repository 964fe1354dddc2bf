/*
 * Routes the SN_ functions through record(), which logs a call, picks its result and then tells
 * the listener. The log, the scripted results, the track texts and the listener live in one
 * process-wide State, which the sonaru_fake functions fill, read and clear under its mutex. The
 * two track text queries go on to copy_text() when their recorded result is 0. That mutex is not
 * recursive, so code holding it must not call another function here that locks it.
 */
#include "tests/support/sonaru_fake/sonaru_fake.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "sound/sonaru.h"

namespace sonaru_fake {

namespace {

// The mutex guards the other fields. Results and queues are keyed by the name string handed to
// record(), so a misspelt name in a script raises no error and simply never matches.
struct State {
  std::mutex mutex;
  std::vector<Call> calls;
  std::map<std::string, int32_t> results;
  std::map<std::string, std::deque<int32_t>> queued;
  // Track number to label (first) and name (second); copy_text() relies on that order.
  std::map<int, std::pair<std::string, std::string>> texts;
  std::function<void(const Call&)> listener;
};

// A function-local static is built on first use, so the state exists even for a call made during
// another file's static initialisation.
State& state() {
  static State s;
  return s;
}

std::string arg(int32_t v) { return std::to_string(v); }
// The null check comes first because building a std::string from a null pointer is undefined.
std::string arg(const char* s) { return s ? std::string(s) : std::string("(null)"); }

// Records the call and returns its scripted result, or `fallback`.
int32_t record(const char* name, std::vector<std::string> args, int32_t fallback) {
  State& s = state();
  int32_t result = fallback;
  std::function<void(const Call&)> listener;
  Call call{name, std::move(args)};
  {
    // The lock covers logging and choosing the result together, so with several threads the queued
    // results are handed out in the order of the log.
    std::lock_guard<std::mutex> lk(s.mutex);
    s.calls.push_back(call);
    // Copied so that it can run after the lock is released, even if another thread replaces or
    // resets the listener meanwhile.
    listener = s.listener;
    auto q = s.queued.find(name);
    auto r = s.results.find(name);
    // A used-up queue stays in the map as an empty deque, hence the second test. With {1, 1}
    // queued and 7 set, calls give 1, 1, 7, 7; with nothing set, the third gives the fallback.
    if (q != s.queued.end() && !q->second.empty()) {
      result = q->second.front();
      q->second.pop_front();
    } else if (r != s.results.end()) {
      result = r->second;
    }
  }
  // Runs without the lock, so a listener may call Calls() or SetResult(). The result is already
  // chosen by now, so a script changed here affects later calls.
  if (listener) listener(call);
  return result;
}

// `size` is the caller's whole buffer including the terminator and must be at least 1, as size - 1
// would wrap around at 0. An unknown track gives an empty text.
void copy_text(int track, bool label, char* out, size_t size) {
  if (!out) return;
  State& s = state();
  std::lock_guard<std::mutex> lk(s.mutex);
  auto it = s.texts.find(track);
  std::string text = it == s.texts.end() ? std::string() : label ? it->second.first : it->second.second;
  // Cuts by bytes, leaving room for the terminator: 80 bytes into a buffer of 64 become 63 plus
  // the null. A two-byte CP932 character can be split here.
  if (text.size() > size - 1) text.resize(size - 1);
  std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

std::string Call::Text() const {
  std::string t = name + "(";
  for (size_t i = 0; i < args.size(); ++i) t += (i ? ", " : "") + args[i];
  return t + ")";
}

// Returns a copy taken under the lock, so the caller can walk it while further calls are recorded.
std::vector<Call> Calls() {
  std::lock_guard<std::mutex> lk(state().mutex);
  return state().calls;
}

// Takes no lock itself: Calls() does, and locking twice on one thread would hang.
std::vector<std::string> Log() {
  std::vector<std::string> out;
  for (const Call& c : Calls()) out.push_back(c.Text());
  return out;
}

std::vector<Call> CallsOf(const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : Calls())
    if (c.name == name) out.push_back(c);
  return out;
}

// Stays in force until replaced or Reset; results already queued for the name still come first.
void SetResult(const std::string& name, int32_t result) {
  std::lock_guard<std::mutex> lk(state().mutex);
  state().results[name] = result;
}

// Appends, so queueing {1} and then {0} answers 1, then 0.
void QueueResults(const std::string& name, std::initializer_list<int32_t> results) {
  std::lock_guard<std::mutex> lk(state().mutex);
  auto& q = state().queued[name];
  q.insert(q.end(), results.begin(), results.end());
}

void SetTrackText(int track, const std::string& label, const std::string& name) {
  std::lock_guard<std::mutex> lk(state().mutex);
  state().texts[track] = {label, name};
}

void SetListener(std::function<void(const Call&)> listener) {
  std::lock_guard<std::mutex> lk(state().mutex);
  state().listener = std::move(listener);
}

// Clears the script along with the log, so a test that resets halfway must set its results, texts
// and listener again.
void Reset() {
  State& s = state();
  std::lock_guard<std::mutex> lk(s.mutex);
  s.calls.clear();
  s.results.clear();
  s.queued.clear();
  s.texts.clear();
  s.listener = nullptr;
}

}  // namespace sonaru_fake

using sonaru_fake::arg;
using sonaru_fake::record;

extern "C" {

// The window is logged as a fixed word, since a pointer's value would differ between runs and
// could not be compared.
int32_t SN_Init(void*) { return record("SN_Init", {"(window)"}, 0); }
int32_t SN_Close(void) { return record("SN_Close", {}, 0); }
int32_t SN_LoadWSM(const char* path) { return record("SN_LoadWSM", {arg(path)}, 0); }
int32_t SN_PlayWSM(int32_t track) { return record("SN_PlayWSM", {arg(track)}, 0); }
int32_t SN_FadeInWSM(int32_t track, int32_t step) { return record("SN_FadeInWSM", {arg(track), arg(step)}, 0); }
int32_t SN_FadeWSM(int32_t from, int32_t to, int32_t step) {
  return record("SN_FadeWSM", {arg(from), arg(to), arg(step)}, 0);
}
int32_t SN_StopWSM(void) { return record("SN_StopWSM", {}, 0); }
int32_t SN_PauseWSM(void) { return record("SN_PauseWSM", {}, 0); }
int32_t SN_GetWSMPlaying(void) { return record("SN_GetWSMPlaying", {}, 0); }
int32_t SN_GetWSMTrackCount(void) { return record("SN_GetWSMTrackCount", {}, 0); }
int32_t SN_GetWSMLabel(int32_t track, char* out) {
  const int32_t r = record("SN_GetWSMLabel", {arg(track)}, 0);
  // record() has released the lock by now, so copy_text() can take it. The caller's buffer must
  // hold 64 bytes, and a scripted nonzero result leaves it untouched.
  if (r == 0) sonaru_fake::copy_text(track, true, out, 64);
  return r;
}
int32_t SN_GetWSMName(int32_t track, char* out) {
  const int32_t r = record("SN_GetWSMName", {arg(track)}, 0);
  if (r == 0) sonaru_fake::copy_text(track, false, out, 128);
  return r;
}
int32_t SN_GetWSMVolume(void) { return record("SN_GetWSMVolume", {}, 80); }
// The argument doubles as the fallback, so an unscripted setter echoes it unclamped. Nothing is
// stored: after setting 30, SN_GetWSMVolume still answers 80 unless scripted.
int32_t SN_SetWSMVolume(int32_t volume) { return record("SN_SetWSMVolume", {arg(volume)}, volume); }
int32_t SN_GetWavVolume(void) { return record("SN_GetWavVolume", {}, 100); }
int32_t SN_SetWavVolume(int32_t volume) { return record("SN_SetWavVolume", {arg(volume)}, volume); }
int32_t SN_GetVoiceVolume(void) { return record("SN_GetVoiceVolume", {}, 100); }
int32_t SN_SetVoiceVolume(int32_t volume) { return record("SN_SetVoiceVolume", {arg(volume)}, volume); }
int32_t SN_SetWSMEnabled(int32_t on) { return record("SN_SetWSMEnabled", {arg(on)}, 0); }
int32_t SN_SetVoiceEnabled(int32_t on) { return record("SN_SetVoiceEnabled", {arg(on)}, 0); }
int32_t SN_SetWavEnabled(int32_t on) { return record("SN_SetWavEnabled", {arg(on)}, 0); }
// Likewise independent of SN_SetWSMEnabled: switching the music off does not change this answer; a
// test scripts it with SetResult.
int32_t SN_GetWSMEnabled(void) { return record("SN_GetWSMEnabled", {}, 1); }
int32_t SN_GetVoiceEnabled(void) { return record("SN_GetVoiceEnabled", {}, 1); }
int32_t SN_GetWavEnabled(void) { return record("SN_GetWavEnabled", {}, 1); }
int32_t SN_PlayWav(const char* file, const char* alias, int32_t offset, int32_t length, int32_t volume,
                   int32_t loops) {
  return record("SN_PlayWav", {arg(file), arg(alias), arg(offset), arg(length), arg(volume), arg(loops)}, 0);
}
int32_t SN_FadeOutWav(const char* alias, int32_t from, int32_t to, int32_t step) {
  return record("SN_FadeOutWav", {arg(alias), arg(from), arg(to), arg(step)}, 0);
}
int32_t SN_StopWavAll(void) { return record("SN_StopWavAll", {}, 0); }
int32_t SN_PlayVoice(const char* file, int32_t offset, int32_t length, int32_t volume) {
  return record("SN_PlayVoice", {arg(file), arg(offset), arg(length), arg(volume)}, 0);
}
int32_t SN_StopVoice(void) { return record("SN_StopVoice", {}, 0); }
int32_t SN_IsVoicePlaying(void) { return record("SN_IsVoicePlaying", {}, 0); }
int32_t SN_LoadStaticWav(const char* file, int32_t offset, int32_t length, const char* name) {
  return record("SN_LoadStaticWav", {arg(file), arg(offset), arg(length), arg(name)}, 0);
}
int32_t SN_PlayStaticWav(const char* name, int32_t volume) {
  return record("SN_PlayStaticWav", {arg(name), arg(volume)}, 0);
}
int32_t SN_UnloadStaticWav(const char* name) { return record("SN_UnloadStaticWav", {arg(name)}, 0); }

}  // extern "C"
