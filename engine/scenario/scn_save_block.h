#pragma once
// The save block: the bytes of a save file, as a save writes them and a load reads them. T is
// the thumbnail's size (57600 bytes for 160 x 120 pixels of 3 bytes), n the number of pending
// calls (the state block's CallRecords less one).
//
//           offset   size    field
//                0      4    tag "KEST"
//                4      4    file date of the scenario archive (never read back)
//                8     64    save title, NUL-terminated
//               72    256    summary: a comment, the choices on screen or the window's page
//              328     64    the compositor's colour table: 16 x blue, green, red, 0
//              392      T    thumbnail: 24-bit rows, bottom row first, no header
//          392 + T   2048    registers, 1024 x int16 (register 1023 keeps the music track)
//         2440 + T   1024    flags
//         3464 + T      4    history write index
//         3468 + T      4    history line count
//         3472 + T  16384    history ring, 256 lines of 64 bytes
//        19856 + T  37452    state block, byte for byte (ScnStateBlock)
//        57308 + T    132    current-file record
//        57440 + T  132 n    call records, the oldest call first
//  57440 + T + 132 n     76    open-menu record (zero without a script menu)
//  57516 + T + 132 n    132    zero: a save writes this much more than the records take
//
// Everything here reads and writes bytes at these offsets and knows nothing of the player;
// CheckSaveBlock bounds every count, offset and text that a load relies on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scenario/scn_state.h"

// A scenario file and a position in it: the current file, or a pending call's return point.
class SaveFileRecord : public scn_detail::RecordView {
 public:
  static constexpr size_t kName = 0, kNameSize = 128, kPosition = 128, kSize = 132;
  using RecordView::RecordView;
  std::string_view Name() const { return scn_detail::field_text(p_ + kName, kNameSize); }
  void SetName(std::string_view s) const { scn_detail::set_field_text(p_ + kName, kNameSize, s); }
  int32_t Position() const { return i32(kPosition); }
  void SetPosition(int32_t v) const { set_i32(kPosition, v); }
};
static_assert(SaveFileRecord::kName + SaveFileRecord::kNameSize == SaveFileRecord::kPosition);
static_assert(SaveFileRecord::kPosition + 4 == SaveFileRecord::kSize && SaveFileRecord::kSize == 132);

// The script menu that was open: the name '.'20 was given, whether it took input, and the
// point its focus test saw last.
class SaveMenuRecord : public scn_detail::RecordView {
 public:
  static constexpr size_t kPath = 0, kPathSize = 64, kEnabled = 64, kPad = 65, kX = 68, kY = 72, kSize = 76;
  using RecordView::RecordView;
  std::string_view Path() const { return scn_detail::field_text(p_ + kPath, kPathSize); }
  void SetPath(std::string_view s) const { scn_detail::set_field_text(p_ + kPath, kPathSize, s); }
  bool Enabled() const { return p_[kEnabled] != 0; }
  void SetEnabled(bool on) const { p_[kEnabled] = on ? 1 : 0; }
  int32_t X() const { return i32(kX); }
  void SetX(int32_t v) const { set_i32(kX, v); }
  int32_t Y() const { return i32(kY); }
  void SetY(int32_t v) const { set_i32(kY, v); }
};
static_assert(SaveMenuRecord::kPath + SaveMenuRecord::kPathSize == SaveMenuRecord::kEnabled);
static_assert(SaveMenuRecord::kPad + 3 == SaveMenuRecord::kX);
static_assert(SaveMenuRecord::kY + 4 == SaveMenuRecord::kSize && SaveMenuRecord::kSize == 76);

// A view of a whole save block in memory. Offsets past the thumbnail depend on its size;
// those past the state block on the record count the state block holds.
class ScnSaveBlock {
 public:
  static constexpr char kTagText[4] = {'K', 'E', 'S', 'T'};
  static constexpr size_t kTag = 0, kFileDate = 4, kTitle = 8, kTitleSize = 64, kSummary = 72, kSummarySize = 256,
                          kColorTable = 328, kColorTableSize = 64, kThumbnail = 392;
  static constexpr size_t kHeaderSize = kThumbnail;  // the bytes a build zeroes first
  // Counted from the thumbnail's end.
  static constexpr size_t kRegisters = 0, kRegistersSize = 2048, kFlags = 2048, kFlagsSize = 1024,
                          kHistoryWrite = 3072, kHistoryCount = 3076, kHistoryRing = 3080,
                          kHistoryRingSize = 16384, kState = 19464, kFileRecords = 56916;
  static constexpr size_t kTrailer = 132;
  // A current-file record and at most 256 pending calls.
  static constexpr int32_t kMaxFileRecords = 257;

  ScnSaveBlock(uint8_t* data, size_t size, size_t thumb_size) : p_(data), size_(size), thumb_(thumb_size) {}

  // The size a save writes with records file records (pending calls + 1).
  static size_t BuildSize(size_t thumb_size, int32_t records) {
    return kThumbnail + thumb_size + kFileRecords + SaveFileRecord::kSize * size_t(records) + SaveMenuRecord::kSize +
           kTrailer;
  }
  // The smallest block a load reads with records file records: the open-menu record's end.
  static size_t ReadSize(size_t thumb_size, int32_t records) {
    return BuildSize(thumb_size, records) - kTrailer;
  }
  // The bytes up to the state block's end, enough to read the record count.
  size_t FixedSize() const { return kThumbnail + thumb_ + kFileRecords; }

  uint8_t* data() const { return p_; }
  size_t size() const { return size_; }

  bool HasTag() const { return size_ >= 4 && std::memcmp(p_ + kTag, kTagText, 4) == 0; }
  void SetTag() const { std::memcpy(p_ + kTag, kTagText, 4); }
  int32_t FileDate() const { return platform::rd_i32(p_ + kFileDate); }
  void SetFileDate(int32_t v) const { platform::wr_i32(p_ + kFileDate, v); }
  std::string_view Title() const { return scn_detail::field_text(p_ + kTitle, kTitleSize); }
  void SetTitle(std::string_view s) const { scn_detail::set_field_text(p_ + kTitle, kTitleSize, s); }
  uint8_t* Summary() const { return p_ + kSummary; }
  uint8_t* ColorTable() const { return p_ + kColorTable; }
  uint8_t* Thumbnail() const { return p_ + kThumbnail; }

  int16_t Register(int i) const { return platform::rd_i16(tail(kRegisters) + 2 * size_t(i)); }
  void SetRegister(int i, int16_t v) const { platform::wr_i16(tail(kRegisters) + 2 * size_t(i), v); }
  uint8_t* Flags() const { return tail(kFlags); }
  int32_t HistoryWrite() const { return platform::rd_i32(tail(kHistoryWrite)); }
  void SetHistoryWrite(int32_t v) const { platform::wr_i32(tail(kHistoryWrite), v); }
  int32_t HistoryCount() const { return platform::rd_i32(tail(kHistoryCount)); }
  void SetHistoryCount(int32_t v) const { platform::wr_i32(tail(kHistoryCount), v); }
  uint8_t* HistoryRing() const { return tail(kHistoryRing); }
  uint8_t* State() const { return tail(kState); }
  // The state block's count of records after it: pending calls + 1.
  int32_t FileRecordCount() const { return platform::rd_i32(State() + ScnStateBlock::kCallRecords); }
  // Record 0 is the current file, 1.. the pending calls from the oldest; the null view for an
  // index outside the count or the block.
  SaveFileRecord FileRecord(int32_t i) const;
  SaveMenuRecord MenuRecord() const;

 private:
  uint8_t* tail(size_t off) const { return p_ + kThumbnail + thumb_ + off; }
  uint8_t* p_;
  size_t size_;
  size_t thumb_;
};
static_assert(ScnSaveBlock::kSummary == ScnSaveBlock::kTitle + ScnSaveBlock::kTitleSize);
static_assert(ScnSaveBlock::kColorTable == ScnSaveBlock::kSummary + ScnSaveBlock::kSummarySize);
static_assert(ScnSaveBlock::kThumbnail == ScnSaveBlock::kColorTable + ScnSaveBlock::kColorTableSize);
static_assert(ScnSaveBlock::kFlags == ScnSaveBlock::kRegisters + ScnSaveBlock::kRegistersSize);
static_assert(ScnSaveBlock::kHistoryWrite == ScnSaveBlock::kFlags + ScnSaveBlock::kFlagsSize);
static_assert(ScnSaveBlock::kHistoryRing == ScnSaveBlock::kHistoryCount + 4);
static_assert(ScnSaveBlock::kState == ScnSaveBlock::kHistoryRing + ScnSaveBlock::kHistoryRingSize);
static_assert(ScnSaveBlock::kFileRecords == ScnSaveBlock::kState + ScnStateBlock::kSize);
static_assert(ScnSaveBlock::kThumbnail + 57600 + ScnSaveBlock::kFileRecords == 57308 + 57600);

// ----- The summary at offset 72, in its three forms.
// The comment's first 254 bytes, zeros after it; the last two bytes stay zero.
void WriteCommentSummary(uint8_t* summary, std::string_view comment);
// The count (at most 3), then a record per choice (length = text + 3, 0x09, the text, NUL),
// then a zero byte. A text is cut, at a whole character, where the records would pass the
// summary's 256 bytes; a choice that finds no room at all is left out of the count.
void WriteChoicesSummary(uint8_t* summary, const std::vector<std::string>& choices);
// The page's record count (0..3), then its stored text's first 254 bytes. No slot: 0.
void WritePageSummary(uint8_t* summary, WindowSlot slot);

// ----- The thumbnail: an area-averaging reduction, each output pixel the mean of the
// source area it covers (an exact box mean when the sizes divide), rounded to the nearest.
// The source is a bottom-up DIB of 3 or 4 bytes a pixel; out gets out_w x out_h pixels of 3
// bytes, rows of out_w * 3 bytes, bottom row first, as the source's order is.
void ReduceToThumbnail(const uint8_t* bottom_row, int32_t width, int32_t height, int32_t stride,
                       int32_t bytes_per_pixel, uint8_t* out, int32_t out_w, int32_t out_h);

// ----- The check of a block that a load is to read. Everything it needs of the player
// outside the block comes through the context.
struct SaveBlockContext {
  size_t thumb_size = 0;
  // Whether a window slot's layout index names a layout.
  std::function<bool(int32_t index)> layout_exists;
  // The size of a scenario file of the scenario archive, or -1 when it has none of the name.
  std::function<int64_t(std::string_view name)> scenario_size;
};
// True when a load may read the block; otherwise false with why set to the first fault.
// Extra bytes after the open-menu record are allowed; a slot's TextEnd is never a fault.
bool CheckSaveBlock(const uint8_t* data, size_t size, const SaveBlockContext& context, std::string& why);

// Wait states that a load resumes as they were saved; the others (a transition, a scroll,
// a timed wait, a wipe, a movie, an effect) need data the file does not hold and resume as
// state 1, running the next record.
int32_t ResumableWaitState(int32_t saved);
// Where a slot's next record goes: the end of its LineCount stored records. A load puts this
// in TextEnd, which a file of another program holds as an address; this player's own TextEnd
// is always that end.
int32_t StoredTextEnd(WindowSlot slot);
