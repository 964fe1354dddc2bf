#pragma once
// The audio device of the sound library: a device with secondary buffers of a PCM format,
// locked and unlocked like memory, played once or looping, stopped, with a volume in
// hundredths of a decibel, a play cursor and position notifications. Two implementations:
// OpenAL Soft (openal_device.h) and a fake on a manual clock for tests
// (testing/fake_audio_device.h).
#include <cstdint>
#include <memory>
#include <vector>

namespace sonaru {

class EventGroup;
class SoundClock;

// Results of device operations.
constexpr int kDeviceOk = 0;
constexpr int kDeviceFailed = -1;
// A buffer whose memory was lost; Restore brings it back.
constexpr int kDeviceBufferLost = -2;

// A PCM wave format: WAVEFORMATEX without its extra bytes.
struct PcmFormat {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint32_t avg_bytes = 176400;
  uint16_t block_align = 4;
  uint16_t bits = 16;

  // The byte that plays as silence: unsigned 8-bit samples centre on 0x80.
  uint8_t SilenceByte() const { return bits == 8 ? 0x80 : 0x00; }
  bool operator==(const PcmFormat&) const = default;
};

// True for the PCM formats that both devices play: 1 or 2 channels of 8 or 16 bits, with
// block align and byte rate consistent with them.
bool playable_format(const PcmFormat& f);

// A notification offset meaning "when the buffer stops".
constexpr int kOffsetStop = -1;

// A position notification: when the play cursor reaches `offset` (or the buffer stops, for
// kOffsetStop), slot `slot` of `events` is signalled.
struct PositionNotify {
  int offset = 0;
  EventGroup* events = nullptr;
  int slot = 0;
};

// The two parts of [offset, offset + bytes) of a buffer's memory of `size` bytes, as Lock
// hands them out: the second part is empty unless the range wraps at the end. A range the
// buffer does not hold gives kDeviceFailed and two empty parts.
int lock_range(uint8_t* memory, int size, int offset, int bytes, uint8_t** p1, int* n1, uint8_t** p2, int* n2);
// Signals the notifications at exactly `offset` (kOffsetStop: those of the stop).
void raise_notifications(const std::vector<PositionNotify>& positions, int offset);

class AudioBuffer {
 public:
  virtual ~AudioBuffer() = default;

  int Bytes() const { return bytes_; }
  const PcmFormat& Format() const { return format_; }

  // Gives the buffer memory of [offset, offset + bytes), wrapping at the end: the second part
  // is empty unless the range wraps. Unlock hands the written range back.
  virtual int Lock(int offset, int bytes, uint8_t** p1, int* n1, uint8_t** p2, int* n2) = 0;
  virtual int Unlock(uint8_t* p1, int n1, uint8_t* p2, int n2) = 0;
  virtual int Restore() = 0;
  // Starts or resumes playback from the play cursor; a playing buffer goes on unchanged.
  virtual int Play(bool looping) = 0;
  // Stops playback, keeping the play cursor, and raises the stop notification, also when
  // the buffer was not playing.
  virtual int Stop() = 0;
  // Whether the buffer plays: started, and neither stopped nor at the end of a buffer played
  // once.
  virtual bool IsPlaying() = 0;
  // Attenuation in hundredths of a decibel, -10000..0.
  virtual int SetVolume(int millibels) = 0;
  virtual int GetCurrentPosition(int* play, int* write) = 0;
  // The notification interface; an empty list releases it.
  virtual int SetNotificationPositions(const std::vector<PositionNotify>& positions) = 0;
  // Whether the buffer supports notifications at all.
  virtual bool HasNotify() const { return true; }

 protected:
  AudioBuffer(const PcmFormat& format, int bytes) : format_(format), bytes_(bytes) {}

 private:
  PcmFormat format_;
  int bytes_;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens the default device at priority level with its primary format (44100 Hz, 16-bit
  // stereo); kDeviceOk or kDeviceFailed.
  virtual int Open() = 0;
  virtual int SetPrimaryFormat(const PcmFormat& format) = 0;
  // A secondary buffer of `bytes` bytes, or null when refused (0 bytes, an unplayable format).
  virtual std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, int bytes) = 0;
  // The clock that the library's threads wait on.
  virtual SoundClock& Clock() = 0;
};

}  // namespace sonaru
