#pragma once
// The player's saved state block: the region that a save block stores byte for byte. It is
// one contiguous array of fixed-size records with fixed-size NUL-terminated texts, read and
// written at fixed offsets, so that its bytes are the file format on every machine.
//
//   offset  size   field
//        0     4   WindowIndex
//        4     4   SavedWaitState
//        8     4   LayerCount (layers taking part in a layer swap)
//       12     4   WindowCount
//       16     4   PartCount
//       20     4   AnimationCount
//       24     4   ButtonCount
//       28     4   CallRecords (pending calls + 1, filled in when a save is built)
//       32     4   HostValue (copy filled in when a save is built)
//       36   774   9 LayerInfo records of 86 bytes (picture layers 0..7, the effect layer)
//      810     2   zero
//      812 17568   8 window slots of 2196 bytes
//    18380  2814   21 part records of 134 bytes
//    21194     2   zero
//    21196 16256   64 button records of 254 bytes
//    37452         end
//
// Counts and offsets inside the block come back from save files: the record views bound
// every index, and a slot's TextEnd is an offset into its Text, never a pointer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/le.h"

namespace scn_detail {

// A NUL-terminated text field of fixed size: the stored text stops at the first NUL or at
// the field's end, and a stored text is cut so that its NUL always fits.
inline std::string_view field_text(const uint8_t* p, size_t size) {
  const void* nul = std::memchr(p, 0, size);
  return {reinterpret_cast<const char*>(p), nul ? size_t(static_cast<const uint8_t*>(nul) - p) : size};
}
inline void set_field_text(uint8_t* p, size_t size, std::string_view s) {
  size_t n = s.size() < size ? s.size() : size - 1;
  std::memcpy(p, s.data(), n);
  std::memset(p + n, 0, size - n);
}

// The common shape of a view: a pointer to the record's first byte, or null for none.
class RecordView {
 public:
  RecordView() = default;
  explicit RecordView(uint8_t* p) : p_(p) {}
  explicit operator bool() const { return p_ != nullptr; }
  uint8_t* data() const { return p_; }
  friend bool operator==(const RecordView& a, const RecordView& b) { return a.p_ == b.p_; }

 protected:
  int16_t i16(size_t off) const { return platform::rd_i16(p_ + off); }
  void set_i16(size_t off, int16_t v) const { platform::wr_i16(p_ + off, v); }
  int32_t i32(size_t off) const { return platform::rd_i32(p_ + off); }
  void set_i32(size_t off, int32_t v) const { platform::wr_i32(p_ + off, v); }
  uint8_t* p_ = nullptr;
};

}  // namespace scn_detail

// One CG layer record.
class LayerInfo : public scn_detail::RecordView {
 public:
  static constexpr size_t kName = 0, kNameSize = 80, kState = 80, kX = 82, kY = 84, kSize = 86;
  using RecordView::RecordView;
  std::string_view Name() const { return scn_detail::field_text(p_ + kName, kNameSize); }
  void SetName(std::string_view s) const { scn_detail::set_field_text(p_ + kName, kNameSize, s); }
  int16_t State() const { return i16(kState); }
  void SetState(int16_t v) const { set_i16(kState, v); }
  int16_t X() const { return i16(kX); }
  void SetX(int16_t v) const { set_i16(kX, v); }
  int16_t Y() const { return i16(kY); }
  void SetY(int16_t v) const { set_i16(kY, v); }
};
static_assert(LayerInfo::kState == LayerInfo::kName + LayerInfo::kNameSize);
static_assert(LayerInfo::kY + 2 == LayerInfo::kSize && LayerInfo::kSize == 86);

// One message-window slot: the layout in use and the records of the current page.
class WindowSlot : public scn_detail::RecordView {
 public:
  static constexpr size_t kLayoutIndex = 0, kSlotIndex = 2, kFaceName = 4, kFaceNameSize = 64, kFlags = 68,
                          kLineCount = 72, kNoPageWait = 76, kSpeaker = 77, kSpeakerSize = 64, kText = 141,
                          kTextSize = 2051, kTextEnd = 2192, kSize = 2196;
  // Flags: the window of this page has been drawn; the page reached its end.
  static constexpr uint32_t kPageDrawn = 1, kPageMark = 2;

  using RecordView::RecordView;
  int16_t LayoutIndex() const { return i16(kLayoutIndex); }
  void SetLayoutIndex(int16_t v) const { set_i16(kLayoutIndex, v); }
  int16_t SlotIndex() const { return i16(kSlotIndex); }
  void SetSlotIndex(int16_t v) const { set_i16(kSlotIndex, v); }
  std::string_view FaceName() const { return scn_detail::field_text(p_ + kFaceName, kFaceNameSize); }
  void SetFaceName(std::string_view s) const { scn_detail::set_field_text(p_ + kFaceName, kFaceNameSize, s); }
  uint32_t Flags() const { return platform::rd_u32(p_ + kFlags); }
  void SetFlags(uint32_t v) const { platform::wr_u32(p_ + kFlags, v); }
  int32_t LineCount() const { return i32(kLineCount); }
  void SetLineCount(int32_t v) const { set_i32(kLineCount, v); }
  uint8_t NoPageWait() const { return p_[kNoPageWait]; }
  void SetNoPageWait(uint8_t v) const { p_[kNoPageWait] = v; }
  std::string_view Speaker() const { return scn_detail::field_text(p_ + kSpeaker, kSpeakerSize); }
  void SetSpeaker(std::string_view s) const { scn_detail::set_field_text(p_ + kSpeaker, kSpeakerSize, s); }
  uint8_t* Text() const { return p_ + kText; }
  // Offset of the next append inside Text; a value from a save file may be anything.
  int32_t TextEnd() const { return i32(kTextEnd); }
  void SetTextEnd(int32_t v) const { set_i32(kTextEnd, v); }

  void Clear() const { std::memset(p_, 0, kSize); }
  // Appends a whole record to the page and counts it, only when it fits: a reader walks
  // LineCount records of Text, so a record that did not fit must not be counted.
  bool AppendRecord(const uint8_t* rec, size_t len) const {
    int32_t end = TextEnd();
    if (end < 0 || size_t(end) > kTextSize || len > kTextSize - size_t(end)) return false;
    std::memcpy(Text() + end, rec, len);
    SetTextEnd(end + int32_t(len));
    SetLineCount(LineCount() + 1);
    return true;
  }
};
static_assert(WindowSlot::kFaceName + WindowSlot::kFaceNameSize == WindowSlot::kFlags);
static_assert(WindowSlot::kSpeaker + WindowSlot::kSpeakerSize == WindowSlot::kText);
static_assert(WindowSlot::kText + WindowSlot::kTextSize == WindowSlot::kTextEnd);
static_assert(WindowSlot::kTextEnd + 4 == WindowSlot::kSize && WindowSlot::kSize == 2196);

// One part record: a pattern, image-set unit or animation on screen.
class PartRecord : public scn_detail::RecordView {
 public:
  static constexpr size_t kSetName = 0, kItemName = 64, kNameSize = 64, kX = 128, kY = 130, kKind = 132,
                          kSize = 134;
  using RecordView::RecordView;
  std::string_view SetName() const { return scn_detail::field_text(p_ + kSetName, kNameSize); }
  void SetSetName(std::string_view s) const { scn_detail::set_field_text(p_ + kSetName, kNameSize, s); }
  std::string_view ItemName() const { return scn_detail::field_text(p_ + kItemName, kNameSize); }
  void SetItemName(std::string_view s) const { scn_detail::set_field_text(p_ + kItemName, kNameSize, s); }
  int16_t X() const { return i16(kX); }
  void SetX(int16_t v) const { set_i16(kX, v); }
  int16_t Y() const { return i16(kY); }
  void SetY(int16_t v) const { set_i16(kY, v); }
  int16_t Kind() const { return i16(kKind); }
  void SetKind(int16_t v) const { set_i16(kKind, v); }
};
static_assert(PartRecord::kItemName == PartRecord::kSetName + PartRecord::kNameSize);
static_assert(PartRecord::kX == PartRecord::kItemName + PartRecord::kNameSize);
static_assert(PartRecord::kKind + 2 == PartRecord::kSize && PartRecord::kSize == 134);

// One button record: the form in which buttons travel in a save.
class ButtonRecord : public scn_detail::RecordView {
 public:
  static constexpr size_t kName = 0, kNameSize = 48, kLabel = 48, kLabelSize = 64, kTarget = 112,
                          kTargetSize = 128, kX = 240, kY = 242, kLeft = 244, kTop = 246, kRight = 248,
                          kBottom = 250, kKind = 252, kSize = 254;
  using RecordView::RecordView;
  std::string_view Name() const { return scn_detail::field_text(p_ + kName, kNameSize); }
  void SetName(std::string_view s) const { scn_detail::set_field_text(p_ + kName, kNameSize, s); }
  std::string_view Label() const { return scn_detail::field_text(p_ + kLabel, kLabelSize); }
  void SetLabel(std::string_view s) const { scn_detail::set_field_text(p_ + kLabel, kLabelSize, s); }
  std::string_view Target() const { return scn_detail::field_text(p_ + kTarget, kTargetSize); }
  void SetTarget(std::string_view s) const { scn_detail::set_field_text(p_ + kTarget, kTargetSize, s); }
  int16_t X() const { return i16(kX); }
  void SetX(int16_t v) const { set_i16(kX, v); }
  int16_t Y() const { return i16(kY); }
  void SetY(int16_t v) const { set_i16(kY, v); }
  int16_t Left() const { return i16(kLeft); }
  void SetLeft(int16_t v) const { set_i16(kLeft, v); }
  int16_t Top() const { return i16(kTop); }
  void SetTop(int16_t v) const { set_i16(kTop, v); }
  int16_t Right() const { return i16(kRight); }
  void SetRight(int16_t v) const { set_i16(kRight, v); }
  int16_t Bottom() const { return i16(kBottom); }
  void SetBottom(int16_t v) const { set_i16(kBottom, v); }
  int16_t Kind() const { return i16(kKind); }
  void SetKind(int16_t v) const { set_i16(kKind, v); }
  void Clear() const { std::memset(p_, 0, kSize); }
};
static_assert(ButtonRecord::kLabel == ButtonRecord::kName + ButtonRecord::kNameSize);
static_assert(ButtonRecord::kTarget == ButtonRecord::kLabel + ButtonRecord::kLabelSize);
static_assert(ButtonRecord::kX == ButtonRecord::kTarget + ButtonRecord::kTargetSize);
static_assert(ButtonRecord::kBottom + 2 == ButtonRecord::kKind);
static_assert(ButtonRecord::kKind + 2 == ButtonRecord::kSize && ButtonRecord::kSize == 254);

class ScnStateBlock {
 public:
  static constexpr size_t kWindowIndex = 0, kSavedWaitState = 4, kLayerCount = 8, kWindowCount = 12,
                          kPartCount = 16, kAnimationCount = 20, kButtonCount = 24, kCallRecords = 28,
                          kHostValue = 32;
  static constexpr size_t kLayerInfos = 36, kLayerInfoCount = 9;
  static constexpr size_t kPad1 = 810;
  static constexpr size_t kWindows = 812, kWindowSlotCount = 8;
  static constexpr size_t kParts = 18380, kPartRecordCount = 21;
  static constexpr size_t kPad2 = 21194;
  static constexpr size_t kButtons = 21196, kButtonRecordCount = 64;
  static constexpr size_t kSize = 37452;

  ScnStateBlock() { Clear(); }
  void Clear() { std::memset(bytes_, 0, kSize); }
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }

  int32_t WindowIndex() const { return get(kWindowIndex); }
  void SetWindowIndex(int32_t v) { put(kWindowIndex, v); }
  int32_t SavedWaitState() const { return get(kSavedWaitState); }
  void SetSavedWaitState(int32_t v) { put(kSavedWaitState, v); }
  int32_t LayerCount() const { return get(kLayerCount); }
  void SetLayerCount(int32_t v) { put(kLayerCount, v); }
  int32_t WindowCount() const { return get(kWindowCount); }
  void SetWindowCount(int32_t v) { put(kWindowCount, v); }
  int32_t PartCount() const { return get(kPartCount); }
  void SetPartCount(int32_t v) { put(kPartCount, v); }
  int32_t AnimationCount() const { return get(kAnimationCount); }
  void SetAnimationCount(int32_t v) { put(kAnimationCount, v); }
  int32_t ButtonCount() const { return get(kButtonCount); }
  void SetButtonCount(int32_t v) { put(kButtonCount, v); }
  int32_t CallRecords() const { return get(kCallRecords); }
  void SetCallRecords(int32_t v) { put(kCallRecords, v); }
  int32_t HostValue() const { return get(kHostValue); }
  void SetHostValue(int32_t v) { put(kHostValue, v); }

  // Views of the records; an index outside the array gives the null view.
  LayerInfo Layer(int i) { return LayerInfo(at(kLayerInfos, LayerInfo::kSize, kLayerInfoCount, i)); }
  WindowSlot Window(int i) { return WindowSlot(at(kWindows, WindowSlot::kSize, kWindowSlotCount, i)); }
  PartRecord Part(int i) { return PartRecord(at(kParts, PartRecord::kSize, kPartRecordCount, i)); }
  ButtonRecord Button(int i) { return ButtonRecord(at(kButtons, ButtonRecord::kSize, kButtonRecordCount, i)); }
  // The slot number of a view into this block's windows, or -1.
  int WindowNumber(const WindowSlot& slot) const {
    if (!slot) return -1;
    ptrdiff_t off = slot.data() - (bytes_ + kWindows);
    if (off < 0 || off % ptrdiff_t(WindowSlot::kSize) != 0) return -1;
    ptrdiff_t n = off / ptrdiff_t(WindowSlot::kSize);
    return n < ptrdiff_t(kWindowSlotCount) ? int(n) : -1;
  }

 private:
  int32_t get(size_t off) const { return platform::rd_i32(bytes_ + off); }
  void put(size_t off, int32_t v) { platform::wr_i32(bytes_ + off, v); }
  uint8_t* at(size_t base, size_t size, size_t count, int i) {
    return i >= 0 && size_t(i) < count ? bytes_ + base + size * size_t(i) : nullptr;
  }
  uint8_t bytes_[kSize];
};
static_assert(ScnStateBlock::kHostValue + 4 == ScnStateBlock::kLayerInfos);
static_assert(ScnStateBlock::kLayerInfos + ScnStateBlock::kLayerInfoCount * LayerInfo::kSize == ScnStateBlock::kPad1);
static_assert(ScnStateBlock::kPad1 + 2 == ScnStateBlock::kWindows);
static_assert(ScnStateBlock::kWindows + ScnStateBlock::kWindowSlotCount * WindowSlot::kSize == ScnStateBlock::kParts);
static_assert(ScnStateBlock::kParts + ScnStateBlock::kPartRecordCount * PartRecord::kSize == ScnStateBlock::kPad2);
static_assert(ScnStateBlock::kPad2 + 2 == ScnStateBlock::kButtons);
static_assert(ScnStateBlock::kButtons + ScnStateBlock::kButtonRecordCount * ButtonRecord::kSize ==
              ScnStateBlock::kSize);
static_assert(ScnStateBlock::kSize == 37452);
