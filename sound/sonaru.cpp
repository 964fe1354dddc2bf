// The 33 exports: each finds the library's one context and hands its arguments on.
#include "sound/sonaru.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "sound/sound_context.h"
#include "sound/sound_errors.h"

using sonaru::SoundContext;

namespace {

// Owned by this pointer from a successful SN_Init until SN_Close; null means not initialised. No
// lock guards it, which relies on the exports being called from one thread.
SoundContext* g_context = nullptr;

// An exception (out of memory, a thread that cannot start) never leaves the library: it is
// reported as 0x80000004, the code of a failed read or decode.
template <class F>
int32_t guarded(F f) {
  // Tested before f runs, so the exports can use their context reference without a check of their
  // own.
  if (!g_context) return sonaru::kErrNotInitialised;
  try {
    return f(*g_context);
  } catch (...) {
    // Whatever f changed before it threw stays changed, and g_context stays set, so later exports
    // still reach the same context.
    return sonaru::kErrReadFailed;
  }
}

// The higher bits are dropped: 0x100 is off, while 0x101 and -1 are on.
bool flag(int32_t on) { return (on & 0xFF) != 0; }

// Copies a text field into the caller's buffer of `size` bytes: at most size - 1 bytes and
// a NUL.
int32_t copy_field(const uint8_t* field, size_t size, char* out) {
  // A null field stands for a track number out of range and is reported even when `out` is null. A
  // null `out` with a valid field copies nothing and returns 0.
  if (!field) return sonaru::kErrTrackRange;
  if (out) {
    // The scan is bounded because a field that fills its whole width may have no NUL. With size
    // 64, at most 63 bytes are copied and the NUL lands at out[63] or earlier. The size must be at
    // least 1, since 0 - 1 would wrap to a huge count.
    const size_t n = strnlen(reinterpret_cast<const char*>(field), size - 1);
    std::memcpy(out, field, n);
    out[n] = '\0';
  }
  return 0;
}

}  // namespace

extern "C" {

int32_t SN_Init(void* window) {
  // A second call leaves the running context untouched.
  if (g_context) return sonaru::kErrAlreadyInitialised;
  try {
    // Held by the unique_ptr until Init succeeds, so a failure code or an exception destroys the
    // half-built context and SN_Init can be tried again.
    auto context = std::make_unique<SoundContext>();
    if (context->Init(window) != 0) return sonaru::kErrDeviceSetup;
    // Published last, so the other exports never see a context whose Init failed.
    g_context = context.release();
    return 0;
  } catch (...) {
    return sonaru::kErrDeviceSetup;
  }
}

int32_t SN_Close(void) {
  SoundContext* context = g_context;
  // Cleared before the delete, so the pointer never refers to a context being destroyed. Deleting
  // null does nothing, which makes a repeated close harmless, and SN_Init may follow.
  g_context = nullptr;
  try {
    delete context;
  } catch (...) {
  }
  return 0;
}

int32_t SN_LoadWSM(const char* path) {
  // Capturing by reference is enough here and in the exports below, because guarded runs the
  // lambda before it returns.
  return guarded([&](SoundContext& c) { return c.LoadWSM(path); });
}
int32_t SN_PlayWSM(int32_t track) {
  return guarded([&](SoundContext& c) { return c.PlayWSM(track); });
}
int32_t SN_FadeInWSM(int32_t track, int32_t step) {
  return guarded([&](SoundContext& c) { return c.FadeInWSM(track, step); });
}
int32_t SN_FadeWSM(int32_t from, int32_t to, int32_t step) {
  return guarded([&](SoundContext& c) { return c.FadeWSM(from, to, step); });
}
int32_t SN_StopWSM(void) {
  return guarded([&](SoundContext& c) { return c.StopWSM(); });
}
int32_t SN_PauseWSM(void) {
  return guarded([&](SoundContext& c) { return c.PauseWSM(); });
}
// The track number and a failure code share the return value; the codes are negative as int32_t,
// so the sign tells them apart.
int32_t SN_GetWSMPlaying(void) {
  return guarded([&](SoundContext& c) { return c.CurrentTrack; });
}
int32_t SN_GetWSMTrackCount(void) {
  return guarded([&](SoundContext& c) { return c.TrackCount; });
}
int32_t SN_GetWSMLabel(int32_t track, char* out) {
  // The field's width is passed as the size, so one constant bounds both the scan of the field and
  // the write to the caller's buffer.
  return guarded([&](SoundContext& c) { return copy_field(c.TrackLabel(track), sonaru::kWsmLabelBytes, out); });
}
int32_t SN_GetWSMName(int32_t track, char* out) {
  return guarded([&](SoundContext& c) { return copy_field(c.TrackName(track), sonaru::kWsmNameBytes, out); });
}

int32_t SN_GetWSMVolume(void) {
  return guarded([&](SoundContext& c) { return c.WSMVolume; });
}
int32_t SN_SetWSMVolume(int32_t volume) {
  return guarded([&](SoundContext& c) { return c.SetWSMVolume(volume); });
}
int32_t SN_GetWavVolume(void) {
  return guarded([&](SoundContext& c) { return c.WavVolume; });
}
int32_t SN_SetWavVolume(int32_t volume) {
  return guarded([&](SoundContext& c) { return c.SetWavVolume(volume); });
}
int32_t SN_GetVoiceVolume(void) {
  return guarded([&](SoundContext& c) { return c.VoiceVolume; });
}
int32_t SN_SetVoiceVolume(int32_t volume) {
  return guarded([&](SoundContext& c) { return c.SetVoiceVolume(volume); });
}

int32_t SN_SetWSMEnabled(int32_t on) {
  return guarded([&](SoundContext& c) {
    c.SetWSMEnabled(flag(on));
    // The lambda supplies the 0 itself, so a switch reports success unless the library is not
    // initialised or something throws.
    return 0;
  });
}
int32_t SN_SetVoiceEnabled(int32_t on) {
  return guarded([&](SoundContext& c) {
    c.SetVoiceEnabled(flag(on));
    return 0;
  });
}
int32_t SN_SetWavEnabled(int32_t on) {
  return guarded([&](SoundContext& c) {
    c.SetWavEnabled(flag(on));
    return 0;
  });
}
// Before SN_Init this gives a negative code, which is nonzero, so a caller should compare with 1
// and not merely test for truth.
int32_t SN_GetWSMEnabled(void) {
  return guarded([&](SoundContext& c) { return c.WSMEnabled ? 1 : 0; });
}
int32_t SN_GetVoiceEnabled(void) {
  return guarded([&](SoundContext& c) { return c.VoiceEnabled ? 1 : 0; });
}
int32_t SN_GetWavEnabled(void) {
  return guarded([&](SoundContext& c) { return c.WavEnabled ? 1 : 0; });
}

int32_t SN_PlayWav(const char* file, const char* alias, int32_t offset, int32_t length, int32_t volume,
                   int32_t loops) {
  // The arguments go on as given: no range is checked and no default filled in at this level.
  return guarded([&](SoundContext& c) { return c.PlayWav(file, alias, offset, length, volume, loops); });
}
int32_t SN_FadeOutWav(const char* alias, int32_t from, int32_t to, int32_t step) {
  return guarded([&](SoundContext& c) { return c.FadeOutWav(alias, from, to, step); });
}
int32_t SN_StopWavAll(void) {
  return guarded([&](SoundContext& c) { return c.StopWavAll(); });
}
int32_t SN_PlayVoice(const char* file, int32_t offset, int32_t length, int32_t volume) {
  return guarded([&](SoundContext& c) { return c.PlayVoice(file, offset, length, volume); });
}
int32_t SN_StopVoice(void) {
  return guarded([&](SoundContext& c) { return c.StopVoice(); });
}
int32_t SN_IsVoicePlaying(void) {
  return guarded([&](SoundContext& c) { return c.IsVoicePlaying(); });
}

// Running out of memory while the sound is loaded comes back through guarded as kErrReadFailed,
// the same code as a failed read.
int32_t SN_LoadStaticWav(const char* file, int32_t offset, int32_t length, const char* name) {
  return guarded([&](SoundContext& c) { return c.LoadStaticWav(file, offset, length, name); });
}
int32_t SN_PlayStaticWav(const char* name, int32_t volume) {
  return guarded([&](SoundContext& c) { return c.PlayStaticWav(name, volume); });
}
// The name is the only handle a caller has on a static sound: the one given at loading serves for
// playing and unloading too.
int32_t SN_UnloadStaticWav(const char* name) {
  return guarded([&](SoundContext& c) { return c.UnloadStaticWav(name); });
}

}  // extern "C"
