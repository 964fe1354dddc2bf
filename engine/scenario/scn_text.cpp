// Message text: the typewriter that types a line a character at a time with its markup, the
// two instant renderers of stored pages, link words, and the two ways out of a text wait
// (Advance on the user's request, Resume on its own).
//
// Markup of message text: "/c" click wait, "/p" page wait, "/n" page end without a wait,
// "/r" page wait that clears the speaker plate, "[" d1 d2 reading "]" a link word of d1
// characters with a ruby reading of d2, "<" d1 d2 reading ">" a ruby reading over the
// following characters. Stored pages drawn again use the older link form "[L" word "]".
//
// Texts come from scenario files and save files: every reader here stops at the text's NUL,
// whatever comes before it (a lone lead byte, a trailing '/', an unfinished ruby group).
#include <algorithm>
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_opcodes.h"
#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"

namespace {

constexpr int kMaxReading = 31;
constexpr int kTypeLimitFast = 256;

// The ruby-sheet cell of a reading code, or -1 for a code that ends the reading.
int reading_byte(uint32_t code) {
  const uint32_t trail = code & 0xFF;
  if (code >= 0x8260 && code <= 0x82FF) return int((trail + 0xA0) & 0xFF);
  if (code >= 0x8340 && code <= 0x839F) return int(trail + 0x60);
  return -1;
}

bool digit_1_9(uint8_t b) { return b >= '1' && b <= '9'; }
bool digit_0_9(uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

// One walk over a NUL-terminated text with the markup the typewriter and DrawTextLine share.
// p is the next byte; nothing ever reads past the NUL.
struct TScnPlay::TextWalk {
  TScnPlay& player;
  tagTXTLAYOUT* layout;
  const uint8_t* p;
  int drawn = 0;          // double-byte characters drawn
  bool ended = false;     // the text's NUL was reached
  bool malformed = false; // a "[" or "<" without its digits

  // Reads a ruby reading up to its closing byte (consumed), 31 codes, or a code outside the
  // reading's range (consumed; the closing byte then stays in the text). Returns its length.
  int ReadReading(uint8_t close, uint8_t* out) {
    int n = 0;
    while (n < kMaxReading) {
      if (*p == 0) break;
      if (*p == close) {
        ++p;
        break;
      }
      if (p[1] == 0) {
        ++p;
        break;
      }
      const int b = reading_byte(uint32_t(p[0]) << 8 | p[1]);
      p += 2;
      if (b < 0) break;
      out[n++] = uint8_t(b);
    }
    out[n] = 0;
    return n;
  }

  // After "[": the digits, the reading and d1 base characters, drawn as one link word.
  // False when the digits are malformed (p stays on them).
  bool LinkWord(bool with_descent, bool count_column) {
    if (!digit_1_9(p[0]) || !digit_0_9(p[1])) return false;
    const int d1 = p[0] - '0', d2 = p[1] - '0';
    p += 2;
    uint8_t reading[kMaxReading + 1];
    const int n = ReadReading(']', reading);
    if (d2 > 0) player.Box->DrawRuby(layout, reading, d1, std::min(d2, n));

    const int16_t colour = layout->TextColor;
    layout->TextColor = 5;
    auto word = std::make_unique<LINKWORDS>();
    word->X0 = layout->PenX;
    word->Y0 = layout->PenY;
    player.LinkBuffer[0] = 0;
    size_t used = 0;
    player.LinkRemaining = d1;
    while (player.LinkRemaining > 0) {
      const uint8_t b = *p;
      if (b == 0) {
        ended = true;
        break;
      }
      if (!platform::is_lead_byte(b)) {
        ++p;  // single bytes inside a link are skipped
        continue;
      }
      if (p[1] == 0) {
        ++p;
        ended = true;
        break;
      }
      if (used + 2 < sizeof player.LinkBuffer) {
        player.LinkBuffer[used++] = char(p[0]);
        player.LinkBuffer[used++] = char(p[1]);
      }
      player.Box->DrawChar(layout, uint32_t(p[0]) << 8 | p[1]);
      p += 2;
      ++drawn;
      if (count_column) ++layout->Column;
      --player.LinkRemaining;
    }
    player.LinkBuffer[used] = 0;
    word->Word = player.LinkBuffer;
    word->X1 = layout->PenX;
    word->Y1 = layout->PenY + layout->PixelSize() + (with_descent ? layout->Descent : 0) + 2;
    player.CurrentLink = word.get();
    player.LinkList.push_back(std::move(word));
    layout->TextColor = colour;
    return true;
  }

  enum Step { kGoOn, kEnd, kMalformed, kMarkup };
  // One character or markup. kEnd at the text's end (also inside a link word), kMalformed
  // for a "[" or "<" without its digits (p then on the digits), kMarkup for "/" and the byte
  // in markup (p after both). count_column: double-byte characters advance the column.
  Step Next(bool count_column, uint8_t& markup) {
    const uint8_t c = *p;
    if (c == 0) return kEnd;
    if (platform::is_lead_byte(c)) {
      if (p[1] == 0) {
        ++p;
        return kEnd;
      }
      player.Box->DrawChar(layout, uint32_t(c) << 8 | p[1]);
      p += 2;
      ++drawn;
      if (count_column) ++layout->Column;
      return kGoOn;
    }
    ++p;
    if (c == '/') {
      if (*p == 0) return kEnd;
      markup = *p++;
      return kMarkup;
    }
    if (c == '[') {
      if (!LinkWord(true, count_column)) return kMalformed;
      return ended ? kEnd : kGoOn;
    }
    if (c == '<') return Ruby() ? kGoOn : kMalformed;
    player.Box->DrawChar(layout, c);
    return kGoOn;
  }

  // After "<": the digits and the reading, drawn as ruby. False when the digits are malformed.
  bool Ruby() {
    if (!digit_1_9(p[0]) || !digit_1_9(p[1])) return false;
    const int d1 = p[0] - '0', d2 = p[1] - '0';
    p += 2;
    uint8_t reading[kMaxReading + 1];
    const int n = ReadReading('>', reading);
    player.Box->DrawRuby(layout, reading, d1, std::min(d2, n));
    return true;
  }
};

void TScnPlay::ReloadTypingDelay() { TypingDelay = AutoMode ? AutoTextSpeed : TextSpeed; }

void TScnPlay::TypeStep() {
  if (TypingDelay > 0) {
    if (TypingCounter++ < TypingDelay) return;
    TypingCounter = 0;
  }
  // Without a window, or a window without a text layout, the line has nowhere to be typed:
  // it is over, and the next record runs.
  tagTXTLAYOUT* layout = CurrentWindow ? SlotLayout(CurrentWindow) : nullptr;
  if (!layout) {
    WaitState = kWaitRun;
    return;
  }
  CurrentLayout = layout;
  const int limit = TypingDelay == 0 || Skipping ? kTypeLimitFast : 1;
  Box->BeginLayoutDraw(nullptr, layout, 0, 0);
  if (layout->TextColor != 5) layout->TextColor = int16_t(layout->WindowImage ? TextColour : 15);

  // The layout's column is the byte offset reached in the text; it stays inside the text.
  const uint8_t* text = reinterpret_cast<const uint8_t*>(layout->Text ? layout->Text : "");
  const size_t length = std::strlen(reinterpret_cast<const char*>(text));
  if (layout->Column < 0 || size_t(layout->Column) > length) layout->Column = int32_t(length);
  TextWalk walk{*this, layout, text + layout->Column};
  for (;;) {
    uint8_t markup = 0;
    const TextWalk::Step step = walk.Next(false, markup);
    if (step == TextWalk::kEnd) {
      ++layout->Line;
      WaitState = kWaitRun;
      break;
    }
    if (step == TextWalk::kMalformed) break;
    if (step == TextWalk::kMarkup && TextMarkup(markup)) break;
    if (walk.drawn >= limit) break;
  }
  // The column never passes the NUL, so any later step stops there again.
  layout->Column = int32_t(std::min<size_t>(size_t(walk.p - text), length));
  Box->EndLayoutDraw(layout);
  RedrawRequest = true;
}

bool TScnPlay::TextMarkup(uint8_t m) {
  tagTXTLAYOUT* layout = CurrentLayout;
  WindowSlot slot = CurrentWindow;
  switch (m) {
    case 'c':
      ++layout->Line;
      WaitState = Skipping ? kWaitRun : kWaitClick;
      if (!Skipping) Fire(OnWait, this);
      return true;
    case 'p':
      if (Skipping) {
        WaitState = kWaitRun;
        slot.SetLineCount(0);
      } else {
        slot.SetFlags(slot.Flags() | WindowSlot::kPageMark);
        slot.SetNoPageWait(0);
        WaitState = kWaitPage;
        Fire(OnWait, this);
      }
      return true;
    case 'n':
      slot.SetFlags(slot.Flags() | WindowSlot::kPageMark);
      slot.SetNoPageWait(1);
      WaitState = kWaitRun;
      return true;
    case 'r':
      WaitState = kWaitPage;
      layout->NameTag.clear();
      return true;
    default:
      return false;  // both bytes dropped
  }
}

void TScnPlay::DrawTextLine(tagTXTLAYOUT* layout, const char* text) {
  if (!Box || !layout || !text) return;
  Box->BeginLayoutDraw(nullptr, layout, 0, 0);
  // The text ends at its NUL, at the first "/" whatever follows, and at a malformed "[" or "<".
  TextWalk walk{*this, layout, reinterpret_cast<const uint8_t*>(text)};
  uint8_t markup = 0;
  while (walk.Next(true, markup) == TextWalk::kGoOn) {
  }
  Box->EndLayoutDraw(layout);
}

void TScnPlay::RenderStoredText(tagTXTLAYOUT* layout) {
  if (!Box || !layout) return;
  Box->BeginLayoutDraw(nullptr, layout, 0, 0);
  const uint8_t* text = reinterpret_cast<const uint8_t*>(layout->Text ? layout->Text : "");
  const size_t length = std::strlen(reinterpret_cast<const char*>(text));
  const uint8_t* p = text + std::min<size_t>(size_t(std::max(layout->Column, 0)), length);
  auto end_of_text = [&] {
    WaitState = kWaitRun;
    ++layout->Line;
    if (layout->Line < layout->Rows && PeekOpcode() != scn::kOpWindow) return;
    Fire(OnWait, this);
    WaitState = kWaitAdvance;
  };
  for (;;) {
    const uint8_t c = *p;
    if (c == 0 || (c != ']' && p[1] == 0 && (c == '/' || c == '[' || platform::is_lead_byte(c)))) {
      end_of_text();
      break;
    }
    if (platform::is_lead_byte(c)) {
      if (LinkMarker == 'L') AppendLinkBytes(p, 2);
      Box->DrawChar(layout, uint32_t(c) << 8 | p[1]);
      p += 2;
    } else if (c == '/') {
      const uint8_t m = p[1];
      p += 2;
      if (m == 'c' || m == 'p' || m == 'l') {
        WaitState = kWaitRun;
        break;
      }
    } else if (c == '[') {
      const uint8_t m = p[1];
      p += 2;
      if (m == 'L') {
        LinkBuffer[0] = 0;
        layout->TextColor = 5;
        LinkMarker = 'L';
        OpenLink = std::make_unique<LINKWORDS>();
        OpenLink->X0 = layout->PenX;
        OpenLink->Y0 = layout->PenY;
        CurrentLink = OpenLink.get();
      }
    } else if (c == ']') {
      ++p;
      layout->TextColor = 15;
      if (LinkMarker == 'L' && OpenLink) {
        OpenLink->Word = LinkBuffer;
        OpenLink->X1 = layout->PenX;
        OpenLink->Y1 = layout->PenY + layout->PixelSize() + 2;
        LinkList.push_back(std::move(OpenLink));
      }
      LinkMarker = 0;
    } else {
      Box->DrawChar(layout, c);
      ++p;
    }
  }
  Box->EndLayoutDraw(layout);
  RedrawRequest = true;
}

void TScnPlay::AppendLinkBytes(const uint8_t* bytes, size_t n) {
  // A stored "[L" word ends only at its "]": a longer one is cut to the buffer.
  size_t used = strnlen(LinkBuffer, sizeof LinkBuffer);
  if (used + n >= sizeof LinkBuffer) return;
  std::memcpy(LinkBuffer + used, bytes, n);
  LinkBuffer[used + n] = 0;
}

void TScnPlay::AppendStoredLine(WindowSlot slot, const uint8_t* rec) {
  const int len = rec[0];
  if (len < 2) return;
  std::memcpy(TextRecord, rec, size_t(len));
  std::memset(TextRecord + len, 0, sizeof TextRecord - size_t(len));
  // Speaker lines belong to the page as much as text lines: without them a restored page
  // would lose its names and its lines would move up.
  const bool speaker = rec[1] == scn::kOpSpeaker;
  if (rec[1] != scn::kOpText && !speaker) return;
  tagTXTLAYOUT* layout = SlotLayout(slot);
  if (!layout) return;
  if (layout->Line == 0) {
    slot.SetTextEnd(0);
    slot.SetLineCount(0);
  }
  slot.AppendRecord(TextRecord, size_t(len));
  if (speaker) {
    DrawStoredLine(layout, layout->Line, TextRecord, len);
    Box->NewLine(layout);
    layout->TextColor = 15;
    Box->CurrentColor = 15;
    return;
  }
  Box->BeginText(layout, layout->Line, reinterpret_cast<const char*>(TextRecord + 2));
  RenderStoredText(layout);
}

void TScnPlay::ClearLinkWords() {
  // The highlight's save-under goes without being drawn back: the page it belonged to is gone.
  LinkSaveUnder.reset();
  HoverLink = nullptr;
  CurrentLink = nullptr;
  OpenLink.reset();
  LinkList.clear();
  LinkMarker = 0;
}

void TScnPlay::Advance() {
  std::memset(VoiceRecord, 0, 4);
  ForgetVoice();
  switch (WaitState) {
    case kWaitCountdown:
      if (WaitCounter > 2) WaitCounter = 2;
      return;
    case kWaitClick:
      EraseCursor(ClickCursor.get());
      WaitState = kWaitAdvance;
      break;
    case kWaitCornerPage:
      // The corner wait shows the page cursor, so that is the one to take away.
      EraseCursor(PageCursor.get());
      WaitState = kWaitAdvance;
      break;
    case kWaitPage:
      EraseCursor(PageCursor.get());
      RedrawRequest = true;
      ClearLayoutPage();
      if (WindowSlot slot = State.Window(State.WindowIndex())) {
        slot.SetLineCount(0);
        slot.SetSpeaker("");
      }
      WaitState = kWaitAdvance;
      break;
    default:
      break;
  }
  if (WaitState == kWaitAdvance) {
    WaitState = kWaitRun;
    TypingCounter = 0;
    Running = true;
    StopVoiceLine();
    ReloadTypingDelay();
    Skipping = false;
  } else if (WaitState == kWaitTyping) {
    Skipping = true;
    TypingDelay = 0;
  }
}

void TScnPlay::Resume() {
  ForgetVoice();
  WaitState = kWaitRun;
  TypingCounter = 0;
  if (!Frameless) ResetLayoutLine();
  Running = true;
  ReloadTypingDelay();
  Skipping = false;
}

