// SoundContext: set-up and teardown, volumes and switches, effects, voice and static sounds.
#include "sound/sound_context.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/cp932.h"
#include "sound/openal_device.h"
#include "sound/sound_errors.h"

namespace sonaru {

namespace {

constexpr int kSilentBufferBytes = 128;

std::mutex& factory_mutex() {
  static std::mutex m;
  return m;
}

DeviceFactory& factory() {
  static DeviceFactory f;
  return f;
}

std::unique_ptr<AudioDevice> make_device() {
  std::lock_guard<std::mutex> lk(factory_mutex());
  if (factory()) return factory()();
  return OpenAlDevice::Create();
}

std::string text_of(const char* s) { return s ? std::string(s) : std::string(); }

// A name as the library keeps it: cut to `chars` bytes.
std::string kept(const char* s, size_t chars) {
  std::string t = text_of(s);
  if (t.size() > chars) t.resize(chars);
  return t;
}

// Volume x level / 100 in integers, truncated toward zero.
int64_t scaled(int volume, int level) { return int64_t(volume) * level / 100; }

}  // namespace

void set_device_factory(DeviceFactory f) {
  std::lock_guard<std::mutex> lk(factory_mutex());
  factory() = std::move(f);
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
    if (platform::is_lead_byte(x) && i + 1 < a.size()) {
      // A double-byte character: its trail byte may look like a letter, but is not one.
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    auto fold = [](uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c; };
    if (fold(x) != fold(y)) return false;
  }
  return true;
}

SoundContext::SoundContext() { FillVolumeTable(VolumeTable); }

SoundContext::~SoundContext() {
  StopWSM();
  MusicChannel.reset();
  VoiceChannel.reset();
  SilentChannel.reset();
  WavChannels.clear();
  for (auto& slot : StaticSlots) slot.reset();
  Device.reset();
  Tracks.clear();
  Files.clear();
}

void SoundContext::FillVolumeTable(int* table) {
  table[0] = -10000;
  for (int i = 1; i <= 100; ++i) table[i] = int(std::log(i * 0.01) * 20.0 * 100.0);
}

std::unique_ptr<SoundChannel> SoundContext::NewChannel() {
  auto ch = std::make_unique<SoundChannel>();
  ch->Attach(Device.get(), this);
  return ch;
}

int SoundContext::Init(void* window) {
  (void)window;  // the device needs no window: priority level is the default here
  Device = make_device();
  if (!Device || Device->Open() != kDeviceOk) {
    Device.reset();
    return kErrDeviceSetup;
  }
  PrimaryFormat.tag = 1;
  PrimaryFormat.channels = uint16_t(PrimaryChannels);
  PrimaryFormat.rate = uint32_t(PrimaryRate);
  PrimaryFormat.bits = uint16_t(PrimaryBits);
  PrimaryFormat.block_align = uint16_t(PrimaryChannels * (PrimaryBits / 8));
  PrimaryFormat.avg_bytes = PrimaryFormat.rate * PrimaryFormat.block_align;
  Device->SetPrimaryFormat(PrimaryFormat);  // the library goes on whatever it answers
  FillVolumeTable(VolumeTable);
  MusicChannel = NewChannel();
  VoiceChannel = NewChannel();
  SilentChannel = NewChannel();
  if (SilentChannel->CreateBuffer(nullptr, kSilentBufferBytes) == 0) SilentChannel->Buffer->Play(true);
  for (int i = 0; i < WavChannelCount; ++i) WavChannels.push_back(NewChannel());
  return 0;
}

int SoundContext::SetWSMVolume(int v) {
  if (v < 0 || v > 100) return kErrVolumeRange;
  WSMVolume = v;
  if (MusicChannel) MusicChannel->SetVolume(v);
  return WSMVolume;
}

int SoundContext::SetVoiceVolume(int v) {
  if (v < 0 || v > 100) return kErrVolumeRange;
  VoiceVolume = v;
  return VoiceVolume;
}

int SoundContext::SetWavVolume(int v) {
  if (v < 0 || v > 100) return kErrVolumeRange;
  WavVolume = v;
  return WavVolume;
}

void SoundContext::SetVoiceEnabled(bool on) {
  if (on == VoiceEnabled) return;
  VoiceEnabled = on;
  if (!on && VoiceChannel) VoiceChannel->Stop();
}

void SoundContext::SetWavEnabled(bool on) {
  if (on == WavEnabled) return;
  WavEnabled = on;
  if (!on) StopWavAll();
}

int SoundContext::PlayWav(const char* file, const char* alias, int offset, int length, int volume, int loops) {
  const int64_t v = scaled(WavVolume, volume);
  SoundChannel* ch = nullptr;
  for (auto& c : WavChannels) {
    if (!c->IsPlaying()) {
      ch = c.get();
      break;
    }
  }
  if (!ch) return kErrNoFreeChannel;
  const int r = ch->Open(text_of(file), offset, length);
  if (r != 0) return r;
  ch->CreateBufferSeconds(nullptr, 2);
  // A level outside 0..100 is not applied: the new buffer plays at full level.
  if (v >= 0 && v <= 100) ch->SetVolume(int(v));
  ch->Play(loops);
  ch->Alias = kept(alias ? alias : file, kAliasChars);
  return 0;
}

int SoundContext::FadeOutWav(const char* alias, int from, int to, int step) {
  // The alias asked for is cut as the kept one was, so a long alias still finds its effect.
  const std::string wanted = kept(alias, kAliasChars);
  for (auto& c : WavChannels) {
    if (!c->IsPlaying() || !same_text_ignoring_case(c->Alias, wanted)) continue;
    if (step == 0)
      c->Stop();
    else
      c->StartFade(from, to, step);
    return 0;
  }
  return kErrNoSuchAlias;
}

int SoundContext::StopWavAll() {
  for (auto& c : WavChannels)
    if (c->IsPlaying()) c->Stop();
  return 0;
}

int SoundContext::PlayVoice(const char* file, int offset, int length, int volume) {
  if (length == 0) return 0;
  const int64_t v = scaled(VoiceVolume, volume);
  if (VoiceChannel->IsPlaying()) VoiceChannel->Stop();
  const int r = VoiceChannel->Open(text_of(file), offset, length);
  if (r != 0) return r;
  VoiceChannel->CreateBufferSeconds(nullptr, 2);
  if (v >= 0 && v <= 100) VoiceChannel->SetVolume(int(v));
  VoiceChannel->Play(1);
  return 0;
}

int SoundContext::StopVoice() {
  VoiceChannel->Stop();
  return 0;
}

int SoundContext::IsVoicePlaying() const { return VoiceChannel && VoiceChannel->IsPlaying() ? 1 : 0; }

int SoundContext::LoadStaticWav(const char* file, int offset, int length, const char* name) {
  auto slot = StaticSlots.end();
  for (auto it = StaticSlots.begin(); it != StaticSlots.end(); ++it) {
    if (!*it) {
      slot = it;
      break;
    }
  }
  if (slot == StaticSlots.end()) return kErrNoFreeSlot;
  std::unique_ptr<SoundChannel> ch = NewChannel();
  int r = ch->Open(text_of(file), offset, length);
  if (r == 0 && ch->Kind != kKindPcm) r = kErrBadFormat;
  // A sound whose buffer cannot be made (no data, a format the device refuses) fails like
  // one that cannot be opened, and its slot stays free.
  if (r == 0) r = ch->CreateBuffer(&ch->BufferFormat, ch->PcmBytes);
  if (r == 0) {
    const int filled = ch->LoadWhole();
    if (filled < 0) r = filled;
  }
  if (r != 0) return r;  // the channel is released as it goes
  ch->StaticName = kept(name, kStaticNameChars);
  *slot = std::move(ch);
  return 0;
}

int SoundContext::PlayStaticWav(const char* name, int volume) {
  const std::string wanted = kept(name, kStaticNameChars);
  for (auto& slot : StaticSlots) {
    if (!slot || slot->StaticName != wanted) continue;
    slot->SetVolume(volume);  // outside 0..100 the previous volume stays
    return slot->PlayStatic();
  }
  return kErrNoSuchStatic;
}

int SoundContext::UnloadStaticWav(const char* name) {
  const std::string wanted = kept(name, kStaticNameChars);
  for (auto& slot : StaticSlots) {
    if (!slot || slot->StaticName != wanted) continue;
    slot.reset();
    return 0;
  }
  return kErrNoSuchStatic;
}

}  // namespace sonaru
