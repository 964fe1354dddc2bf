// The history ring: the last 256 lines of text, speaker names and page ends.
#include <cstring>

#include "engine/scenario/scn_play.h"

void TScnPlay::ClearHistory() {
  HistoryWrite = 0;
  HistoryCount = 0;
}

void TScnPlay::AddHistoryLine(const char* text) {
  if (OnCallReturn) return;
  uint8_t* entry = HistoryBuffer.data() + size_t(HistoryWrite % kHistoryLines) * kHistoryLineSize;
  size_t n = strnlen(text, kHistoryLineSize - 1);
  std::memcpy(entry, text, n);
  std::memset(entry + n, 0, kHistoryLineSize - n);
  ++HistoryWrite;
  if (HistoryCount < kHistoryLines) ++HistoryCount;
}

const char* TScnPlay::GetHistoryLine(int32_t index) const {
  if (HistoryCount <= 0) return nullptr;
  if (index > HistoryCount - 1) index = HistoryCount - 1;
  if (index < 0) index = 0;
  int32_t slot = ((HistoryWrite - HistoryCount + index) % kHistoryLines + kHistoryLines) % kHistoryLines;
  return reinterpret_cast<const char*>(HistoryBuffer.data() + size_t(slot) * kHistoryLineSize);
}
