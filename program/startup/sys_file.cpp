/*
 * Checks and resets the settings record and converts its font face between a fixed field and a
 * string, working directly on the stored bytes.
 */
#include "program/startup/sys_file.h"

#include <algorithm>
#include <cstring>

bool tagSYSFILE::HasMagic() const { return std::memcmp(&Bytes[kMagicOffset], kMagic, 4) == 0; }

void tagSYSFILE::Reset() {
  Bytes.fill(0);
  std::memcpy(&Bytes[kMagicOffset], kMagic, 4);
  Bytes[kTextSpeed] = 1;
  Bytes[kTextShadow] = 1;
  Bytes[kReserved13] = 2;
  SetBgmVolume(70);
  SetSeVolume(70);
  SetVoiceVolume(70);
  SetAutoWait(30);
  platform::wr_u16(&Bytes[kSpareWait], 30);
  platform::wr_u16(&Bytes[kReserved96], 200);
  platform::wr_u32(&Bytes[kMarker], kResetMarker);
}

std::string tagSYSFILE::FontFace() const {
  const uint8_t* f = &Bytes[kFontFace];
  // Without a zero in the field, end is the field's end and the face has all 64 bytes.
  const uint8_t* end = std::find(f, f + kFontFaceSize, uint8_t(0));
  return std::string(f, end);
}

void tagSYSFILE::SetFontFace(const std::string& face) {
  uint8_t* f = &Bytes[kFontFace];
  std::fill(f, f + kFontFaceSize, uint8_t(0));
  // A 70-byte face keeps its first 63 bytes.
  std::memcpy(f, face.data(), std::min(face.size(), kFontFaceSize - 1));
}
