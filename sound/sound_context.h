#pragma once
// SoundContext: the sound library's one object. It owns the audio device, the table that
// turns volumes 0..100 into attenuation, the volumes and enable flags, and every channel:
// music, voice, a silent channel, eight effect channels and sixteen static-sound slots. Its
// effect, voice and static operations are in sound_context.cpp, the music container and the
// music operations in sound_music.cpp. All of them run on the caller's thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_device.h"
#include "sound/sound_channel.h"
#include "sound/wsm_format.h"

namespace sonaru {

// Makes the audio device that Init opens: OpenAL Soft unless a test installs another. An
// empty factory restores the default.
using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;
void set_device_factory(DeviceFactory factory);

constexpr int kWavChannelCount = 8;
constexpr int kStaticSlots = 16;
constexpr size_t kAliasChars = 63;
constexpr size_t kStaticNameChars = 16;

class SoundContext {
 public:
  SoundContext();
  ~SoundContext();
  SoundContext(const SoundContext&) = delete;
  SoundContext& operator=(const SoundContext&) = delete;

  // Opens the device and creates the channels: 0, or kErrDeviceSetup with nothing left open.
  int Init(void* window);

  // The attenuation of volume v (0..100).
  int Attenuation(int v) const { return VolumeTable[v]; }
  // Entry 0 is -10000 (silence); entry i is 2000 x ln(i / 100), truncated toward zero: the
  // natural logarithm, so volume 50 is -13.86 dB.
  static void FillVolumeTable(int* table);

  int SetWSMVolume(int v);
  int SetVoiceVolume(int v);
  int SetWavVolume(int v);
  void SetWSMEnabled(bool on);
  void SetVoiceEnabled(bool on);
  void SetWavEnabled(bool on);

  int PlayWav(const char* file, const char* alias, int offset, int length, int volume, int loops);
  int FadeOutWav(const char* alias, int from, int to, int step);
  int StopWavAll();
  int PlayVoice(const char* file, int offset, int length, int volume);
  int StopVoice();
  int IsVoicePlaying() const;
  int LoadStaticWav(const char* file, int offset, int length, const char* name);
  int PlayStaticWav(const char* name, int volume);
  int UnloadStaticWav(const char* name);

  // Music (sound_music.cpp).
  int LoadWSM(const char* path);
  // The label or name field of track n (1..TrackCount), or null.
  const uint8_t* TrackLabel(int n) const;
  const uint8_t* TrackName(int n) const;
  int StopWSM();
  int PlayWSM(int n);
  int FadeInWSM(int n, int step);
  int FadeWSM(int from, int to, int step);
  int PauseWSM();

  std::vector<std::unique_ptr<SoundChannel>> WavChannels;
  std::unique_ptr<SoundChannel> MusicChannel;
  std::unique_ptr<SoundChannel> VoiceChannel;
  std::array<std::unique_ptr<SoundChannel>, kStaticSlots> StaticSlots;
  std::unique_ptr<SoundChannel> SilentChannel;
  int WavChannelCount = kWavChannelCount;
  std::unique_ptr<AudioDevice> Device;
  PcmFormat PrimaryFormat{0, 0, 0, 0, 0, 0};
  int PrimaryRate = 44100;
  int PrimaryBits = 16;
  int PrimaryChannels = 2;
  int WSMVolume = 80;
  int VoiceVolume = 100;
  int WavVolume = 100;
  bool WSMEnabled = true;
  bool VoiceEnabled = true;
  bool WavEnabled = true;
  int VolumeTable[101] = {};

  // The music container's directory.
  uint8_t Header[kWsmHeaderBytes] = {};
  int TrackCount = 0;
  std::vector<WSMTrack> Tracks;
  std::vector<WSMFileEntry> Files;
  const WSMTrack* PlayingTrack = nullptr;
  int CurrentTrack = 0;
  std::string WSMPath;

 private:
  std::unique_ptr<SoundChannel> NewChannel();
  // Steps 3 to 8 of PlayWSM: the track starts, or is remembered while music is off.
  int StartTrack(int n, int fade_step);
  int OpenTrack(int fade_step);
};

// Equality of two CP932 strings with ASCII letters folded, double-byte characters compared
// as they are.
bool same_text_ignoring_case(const std::string& a, const std::string& b);

}  // namespace sonaru
