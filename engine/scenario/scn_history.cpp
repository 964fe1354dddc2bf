// The history: a ring of the last 256 lines of text, speaker names and page ends, 64 bytes
// each, and the view that shows it over the dimmed picture.
//
// Entries: a text line (markup included, cut to 63 bytes), the page end "/", or a speaker:
// "%【" name "】" NUL, then "#" and the 20-byte voice record of the line, or one 0 byte.
// The counters and the whole ring travel in save files, so every index is taken modulo 256
// in unsigned arithmetic, the count is kept to 0..256, and an entry is read as at most its
// 64 bytes.
#include <algorithm>
#include <cstring>

#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"
#include "platform/le.h"

namespace {

constexpr size_t kVoiceMark = 20;  // bytes of a voice record kept after "#"

// The bytes of text that fit limit without splitting a double-byte character: a lead byte
// whose trail byte would not fit is left out with it.
size_t cut_text(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != 0) {
    const size_t width = platform::is_lead_byte(uint8_t(text[n])) && text[n + 1] != 0 ? 2 : 1;
    if (n + width > limit) break;
    n += width;
  }
  return n;
}

}  // namespace

void TScnPlay::ClearHistory() {
  HistoryWrite = 0;
  HistoryCount = 0;
}

int32_t TScnPlay::HistoryHeld() const { return std::clamp(HistoryCount, 0, int32_t(kHistoryLines)); }

uint8_t* TScnPlay::NextHistoryEntry() {
  uint8_t* entry = HistoryBuffer.data() + size_t(uint32_t(HistoryWrite) % kHistoryLines) * kHistoryLineSize;
  std::memset(entry, 0, kHistoryLineSize);
  HistoryWrite = int32_t(uint32_t(HistoryWrite) + 1u);
  HistoryCount = std::min(HistoryHeld() + 1, int32_t(kHistoryLines));
  return entry;
}

void TScnPlay::AddHistoryLine(const char* text) {
  if (OnCallReturn) return;
  uint8_t* entry = NextHistoryEntry();
  std::memcpy(entry, text, cut_text(text, kHistoryLineSize - 1));
}

void TScnPlay::AddHistorySpeaker(const char* name) {
  if (OnCallReturn) return;
  static constexpr char kOpen[] = "%【", kClose[] = "】";
  const bool voiced = platform::rd_i32(VoiceRecord + kVoiceOffset) != 0;
  // Room for the brackets, the NUL and either the voice mark with its record or a 0 byte.
  const size_t room = kHistoryLineSize - (sizeof kOpen - 1) - (sizeof kClose - 1) - 2 - (voiced ? kVoiceMark : 0);
  const size_t n = cut_text(name, room);
  uint8_t* entry = NextHistoryEntry();
  uint8_t* p = entry;
  p = std::copy_n(kOpen, sizeof kOpen - 1, p);
  p = std::copy_n(name, n, p);
  p = std::copy_n(kClose, sizeof kClose - 1, p);
  ++p;  // the NUL
  if (voiced) {
    *p++ = '#';
    std::memcpy(p, VoiceRecord, kVoiceMark);
  }
}

const char* TScnPlay::GetHistoryLine(int32_t index) const {
  const int32_t count = HistoryHeld();
  if (count == 0) return nullptr;
  index = std::clamp(index, 0, count - 1);
  const uint32_t slot = (uint32_t(HistoryWrite) - uint32_t(count) + uint32_t(index)) % kHistoryLines;
  return reinterpret_cast<const char*>(HistoryBuffer.data() + size_t(slot) * kHistoryLineSize);
}

std::string_view TScnPlay::HistoryText(int32_t index) const {
  const char* entry = GetHistoryLine(index);
  return entry ? scn_detail::field_text(reinterpret_cast<const uint8_t*>(entry), kHistoryLineSize) : std::string_view();
}

// The view itself is drawn by the history family; until it is, the view never opens.
void TScnPlay::CloseHistory() {}

void TScnPlay::DrawHistory() {}

bool TScnPlay::UpdateVoiceHotSpots(int32_t, int32_t) { return false; }

bool TScnPlay::ReplayHistoryVoice() { return false; }
