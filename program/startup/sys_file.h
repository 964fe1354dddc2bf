#pragma once
// tagSYSFILE: the settings record, byte for byte the settings file "Saves\KESO_zizidX.SAV".
// The shell holds it in memory, changes it in place while the game runs and writes it back
// whole at close; it also carries the scenario player's persistent tables (pictures and
// scenario files seen, read text) from one run to the next. Integers are little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/le.h"

struct tagSYSFILE {
  static constexpr size_t kSize = 9728;
  static constexpr const char* kMagic = "KESO";
  // The fixed value stored at the reserved marker when the record is reset; nothing reads it.
  static constexpr uint32_t kResetMarker = 0x00010001;

  // Offsets of the fields.
  static constexpr size_t kMagicOffset = 0, kTextSpeed = 8, kTextShadow = 9, kFullScreen = 10, kSkipRead = 11,
                          kEffectsOff = 12, kReserved13 = 13, kFontFace = 14, kFontFaceSize = 64, kTwoColourGlyphs = 78,
                          kMute = 79, kBgmVolume = 80, kSeVolume = 82, kVoiceVolume = 84, kAutoWait = 86,
                          kSpareWait = 88, kNoGlyphOutline = 92, kSystemCursor = 93, kReserved95 = 95,
                          kReserved96 = 96, kStaffRollSkip = 99, kSpareTable = 100, kSpareTableSize = 32,
                          kMarker = 144, kCGSeen = 512, kScenarioSeen = 1024, kSeenSize = 512, kReadText = 1536,
                          kReadTextSize = 8192;
  static_assert(kFontFace + kFontFaceSize == kTwoColourGlyphs);
  static_assert(kSpareTable + kSpareTableSize == 132);
  static_assert(kCGSeen + kSeenSize == kScenarioSeen && kScenarioSeen + kSeenSize == kReadText);
  static_assert(kReadText + kReadTextSize == kSize);

  // Mute bits.
  static constexpr uint8_t kMuteMusic = 0x01, kMuteVoice = 0x02, kMuteEffects = 0x04;

  std::array<uint8_t, kSize> Bytes{};

  bool HasMagic() const;
  // Zeroes the whole record, then stores the magic and every reset value: text speed 1,
  // shadow on, volumes 70, auto and spare wait 30, offset 13 = 2, the u16 at 96 = 200 and
  // the reserved marker.
  void Reset();

  uint8_t TextSpeed() const { return Bytes[kTextSpeed]; }
  void SetTextSpeed(uint8_t v) { Bytes[kTextSpeed] = v; }
  uint8_t TextShadow() const { return Bytes[kTextShadow]; }
  uint8_t FullScreen() const { return Bytes[kFullScreen]; }
  void SetFullScreen(uint8_t v) { Bytes[kFullScreen] = v; }
  uint8_t SkipRead() const { return Bytes[kSkipRead]; }
  void SetSkipRead(uint8_t v) { Bytes[kSkipRead] = v; }
  uint8_t EffectsOff() const { return Bytes[kEffectsOff]; }
  void SetEffectsOff(uint8_t v) { Bytes[kEffectsOff] = v; }
  // The face up to its terminating zero, never past the field.
  std::string FontFace() const;
  // At most 63 bytes and a terminating zero; the rest of the field is cleared.
  void SetFontFace(const std::string& face);
  uint8_t TwoColourGlyphs() const { return Bytes[kTwoColourGlyphs]; }
  uint8_t Mute() const { return Bytes[kMute]; }
  void SetMute(uint8_t v) { Bytes[kMute] = v; }
  uint16_t BgmVolume() const { return platform::rd_u16(&Bytes[kBgmVolume]); }
  void SetBgmVolume(uint16_t v) { platform::wr_u16(&Bytes[kBgmVolume], v); }
  uint16_t SeVolume() const { return platform::rd_u16(&Bytes[kSeVolume]); }
  void SetSeVolume(uint16_t v) { platform::wr_u16(&Bytes[kSeVolume], v); }
  uint16_t VoiceVolume() const { return platform::rd_u16(&Bytes[kVoiceVolume]); }
  void SetVoiceVolume(uint16_t v) { platform::wr_u16(&Bytes[kVoiceVolume], v); }
  uint16_t AutoWait() const { return platform::rd_u16(&Bytes[kAutoWait]); }
  void SetAutoWait(uint16_t v) { platform::wr_u16(&Bytes[kAutoWait], v); }
  uint16_t SpareWait() const { return platform::rd_u16(&Bytes[kSpareWait]); }
  uint8_t NoGlyphOutline() const { return Bytes[kNoGlyphOutline]; }
  void SetNoGlyphOutline(uint8_t v) { Bytes[kNoGlyphOutline] = v; }
  uint8_t SystemCursor() const { return Bytes[kSystemCursor]; }
  void SetSystemCursor(uint8_t v) { Bytes[kSystemCursor] = v; }
  uint8_t StaffRollSkip() const { return Bytes[kStaffRollSkip]; }
  uint32_t Marker() const { return platform::rd_u32(&Bytes[kMarker]); }

  uint8_t* SpareTable() { return &Bytes[kSpareTable]; }
  uint8_t* CGSeen() { return &Bytes[kCGSeen]; }
  uint8_t* ScenarioSeen() { return &Bytes[kScenarioSeen]; }
  uint8_t* ReadText() { return &Bytes[kReadText]; }
  const uint8_t* SpareTable() const { return &Bytes[kSpareTable]; }
  const uint8_t* CGSeen() const { return &Bytes[kCGSeen]; }
  const uint8_t* ScenarioSeen() const { return &Bytes[kScenarioSeen]; }
  const uint8_t* ReadText() const { return &Bytes[kReadText]; }
};
