#pragma once
// SoundChannel: the sound library's playable unit. Its source side (sound_source.cpp) opens a
// sound lying at an offset inside a file as plain PCM WAVE, compressed WAVE or Ogg Vorbis
// and delivers PCM, with repeats and a music track's segments. Its output side
// (sound_stream.cpp) plays that PCM through a device buffer: whole in the buffer for a short
// single-pass PCM sound, otherwise streamed through a two-second buffer refilled half by half
// by its stream thread, with pause, volume and fades on a fade thread.
//
// Threads: the caller's thread runs every operation. While a sound plays, only its stream
// thread reads the source; the caller touches the source only after Stop has ended that
// thread, or before Play starts it. The flags shared between threads are atomic. The
// channel's lock orders what changes the play state (stop, pause, resume) against the
// stream thread's reading of a stop notification.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/audio_device.h"
#include "sound/riff_reader.h"
#include "sound/sound_clock.h"
#include "sound/wave_converter.h"
#include "sound/wsm_format.h"

namespace sonaru {

class SoundContext;

// libvorbisfile's decoder state, complete only in sound_source.cpp.
struct OggVorbisFile;
struct OggFileDeleter {
  void operator()(OggVorbisFile* file) const;
};

constexpr int kKindPcm = 1;
constexpr int kKindCompressed = 2;
constexpr int kKindOgg = 3;

constexpr int kRepeatEndless = 99;
constexpr int kReadBlockBytes = 32000;
constexpr int kPlayLooping = 1;

// A repeat count as Play takes it: above 99 endless, negative once, 0 none.
inline int normalise_repeat(int32_t n) { return n > kRepeatEndless ? kRepeatEndless : n < 0 ? 1 : n; }

class SoundChannel {
 public:
  SoundChannel();
  ~SoundChannel();
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  // Sets the device and the owner that maps volumes to attenuation.
  void Attach(AudioDevice* device, SoundContext* owner);

  // --- Source side ---
  // 0, kErrCannotOpen, kErrReadFailed, kErrBadStructure, kErrBadFormat, or a negative
  // libvorbisfile code. Length 0 stands for the file's size.
  int Open(const std::string& file, int offset, int length);
  int Probe();
  int ParseRiff();
  int OpenOgg();
  // Each writes exactly `count` bytes into `area` (data, then silence once the sound is
  // over) and returns count, or kErrReadFailed / kErrConvertFailed.
  int ReadPcm(uint8_t* area, int count);
  int ReadConverted(uint8_t* area, int count);
  int ReadOgg(uint8_t* area, int count);
  // Positions the source at the start of its first pass.
  int Rewind();

  // --- Output side ---
  int CreateBuffer(const PcmFormat* format, int bytes);
  int CreateBufferSeconds(const PcmFormat* format, int seconds);
  int ClearBuffer();
  int SetVolume(int v);
  void ApplyVolume(int v);
  int Play(int repeat);
  int PlayStatic();
  int LoadWhole();
  void Stop();
  // The music's pause: the buffer stops and the stream thread, seeing Pausing, waits on;
  // Resume starts the buffer again from where it stopped. Neither acts on a sound that is
  // being stopped.
  void Pause();
  void Resume();
  bool IsPlaying() const { return Playing; }
  int StartFade(int from, int to, int step);
  void Release();

  // --- Source fields ---
  int SourceStart = 0;
  std::string FileName;
  int File = -1;
  int Kind = 0;
  bool Opened = false;
  uint8_t FileFormat[kFormatAreaBytes] = {};
  PcmFormat BufferFormat;
  int DataOffset = 0;
  int DataBytes = 0;
  int PcmBytes = 0;
  int BytesLeft = 0;
  int RepeatCount = 1;
  std::vector<uint8_t> ReadBuffer;
  int ReadBufferSize = 0;
  std::vector<uint8_t> ConvertedBuffer;
  int ConvertedSize = 0;
  int LeftoverBytes = 0;
  int LeftoverOffset = 0;
  std::unique_ptr<WaveConverter> AcmStream;
  std::unique_ptr<OggVorbisFile, OggFileDeleter> OggFile;  // made by the first OpenOgg
  bool OggOpen = false;
  int StreamStart = 0;
  int StreamLength = 0;
  int StreamPos = 0;
  const WSMTrack* Track = nullptr;
  int SegmentIndex = 0;
  // End of the RIFF chunk (clamped to the file): the range a compressed wave is decoded from.
  int64_t RiffEnd = 0;
  // Bytes delivered by the current pass.
  int64_t PassBytes = 0;

  // --- Output fields ---
  std::atomic<bool> Playing{false};
  bool GlobalFocus = true;
  std::atomic<int> Volume{100};
  AudioDevice* Device = nullptr;
  SoundContext* Owner = nullptr;
  std::unique_ptr<AudioBuffer> Buffer;
  int BufferBytes = 0;
  bool Streaming = false;
  int NextHalf = 0;
  // Slot 0: the stop event; 1: the first position; 2: the half (streaming mode).
  std::unique_ptr<EventGroup> Events;
  std::thread StreamThread;
  std::thread FadeThread;
  std::atomic<bool> StopRequest{false};
  std::atomic<bool> Paused{false};
  std::atomic<bool> Pausing{false};
  int PlayFlags = 0;
  int FadeLevel = 0;
  int FadeTo = 0;
  std::atomic<int> FadeStep{0};
  std::string StaticName;
  std::string Alias;

 private:
  // Source helpers.
  void CloseSource();
  void CloseFile();
  bool ReopenFile();
  bool EndPass(uint8_t* area, int done, int count);
  bool RewindPass();
  bool OpenSegment();
  bool OpenConverter();
  static size_t OggRead(void* ptr, size_t size, size_t count, void* self);
  static int OggSeek(void* self, int64_t offset, int whence);
  static int OggClose(void* self);
  static long OggTell(void* self);

  // Output helpers.
  int Prime();
  int Fill(int offset, int bytes);
  int FillNextHalf();
  void EndStream();
  void StreamThreadProc();
  // Whether a stop notification ends the stream (the stream thread, on waking).
  bool StopEndsStream();
  void FadeThreadProc();
  // Ends the fade and joins its thread (never called on the fade thread).
  void EndFade();
  void JoinStreamThread();
  // Ends whatever the last sound left running: its stream, its fade, their threads.
  void Quiesce();

  // The channel's lock: Stop's first step, Pause, Resume and the stream thread's reading of
  // a stop notification take it. No thread waits for another while holding it.
  std::mutex state_mutex_;
  // Serialises the joins of the stream thread (the caller's Stop and a fade's own stop at
  // level 0 may both come to it); the stream thread never takes it.
  std::mutex join_mutex_;
  // Wakes the fade thread from its tick early: a stop, a new fade, the sound's end.
  std::unique_ptr<EventGroup> fade_wake_;
};

}  // namespace sonaru
