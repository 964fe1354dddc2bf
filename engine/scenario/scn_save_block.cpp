// The save block's bytes: record views, the summary forms, the thumbnail reduction and the
// check that bounds what a load reads.
#include "engine/scenario/scn_save_block.h"

#include <algorithm>
#include <cstring>

#include "engine/scenario/scn_opcodes.h"
#include "platform/cp932.h"

SaveFileRecord ScnSaveBlock::FileRecord(int32_t i) const {
  const int32_t count = FileRecordCount();
  if (i < 0 || i >= count) return SaveFileRecord();
  const size_t off = FixedSize() + SaveFileRecord::kSize * size_t(i);
  return off + SaveFileRecord::kSize <= size_ ? SaveFileRecord(p_ + off) : SaveFileRecord();
}

SaveMenuRecord ScnSaveBlock::MenuRecord() const {
  const int32_t count = FileRecordCount();
  if (count < 1 || count > kMaxFileRecords) return SaveMenuRecord();
  const size_t off = FixedSize() + SaveFileRecord::kSize * size_t(count);
  return off + SaveMenuRecord::kSize <= size_ ? SaveMenuRecord(p_ + off) : SaveMenuRecord();
}

namespace {

constexpr size_t kSummaryText = 254;  // bytes of text after the count byte

// The bytes of s that fit limit without splitting a double-byte character.
size_t whole_characters(std::string_view s, size_t limit) {
  size_t n = 0;
  while (n < s.size()) {
    const size_t width = platform::is_lead_byte(uint8_t(s[n])) && n + 1 < s.size() ? 2 : 1;
    if (n + width > limit) break;
    n += width;
  }
  return n;
}

}  // namespace

void WriteCommentSummary(uint8_t* summary, std::string_view comment) {
  std::memset(summary, 0, ScnSaveBlock::kSummarySize);
  std::memcpy(summary, comment.data(), std::min(comment.size(), kSummaryText));
}

void WriteChoicesSummary(uint8_t* summary, const std::vector<std::string>& choices) {
  std::memset(summary, 0, ScnSaveBlock::kSummarySize);
  // Records fill bytes 1..254; the zero byte after the last one is at most byte 255.
  size_t pos = 1;
  uint8_t count = 0;
  for (size_t i = 0; i < choices.size() && count < 3; ++i) {
    const size_t room = 1 + kSummaryText - pos;  // bytes left for this record
    if (room < 3) break;
    const std::string_view text = choices[i];
    const size_t n = whole_characters(text.substr(0, strnlen(text.data(), text.size())), room - 3);
    summary[pos] = uint8_t(n + 3);
    summary[pos + 1] = uint8_t(scn::kOpText);
    std::memcpy(summary + pos + 2, text.data(), n);
    pos += n + 3;  // the NUL and the final zero byte are already there
    ++count;
  }
  summary[0] = count;
}

void WritePageSummary(uint8_t* summary, WindowSlot slot) {
  std::memset(summary, 0, ScnSaveBlock::kSummarySize);
  if (!slot) return;
  summary[0] = uint8_t(std::clamp(slot.LineCount(), 0, 3));
  std::memcpy(summary + 1, slot.Text(), kSummaryText);
}

void ReduceToThumbnail(const uint8_t* bottom_row, int32_t width, int32_t height, int32_t stride,
                       int32_t bytes_per_pixel, uint8_t* out, int32_t out_w, int32_t out_h) {
  if (out_w <= 0 || out_h <= 0) return;
  const size_t out_bytes = size_t(out_w) * size_t(out_h) * 3;
  if (!bottom_row || width <= 0 || height <= 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4)) {
    std::memset(out, 0, out_bytes);
    return;
  }
  if (width % out_w == 0 && height % out_h == 0) {
    // Whole boxes (800 x 600 into 160 x 120): the same means, summed directly.
    const int32_t fx = width / out_w, fy = height / out_h, n = fx * fy;
    for (int32_t oy = 0; oy < out_h; ++oy) {
      uint8_t* dst = out + size_t(oy) * size_t(out_w) * 3;
      for (int32_t ox = 0; ox < out_w; ++ox) {
        int32_t sum[3] = {0, 0, 0};
        for (int32_t y = oy * fy; y < (oy + 1) * fy; ++y) {
          const uint8_t* px = bottom_row + size_t(y) * size_t(stride) + size_t(ox * fx) * size_t(bytes_per_pixel);
          for (int32_t x = 0; x < fx; ++x, px += bytes_per_pixel)
            for (int k = 0; k < 3; ++k) sum[k] += px[k];
        }
        for (int k = 0; k < 3; ++k) dst[size_t(ox) * 3 + size_t(k)] = uint8_t((sum[k] + n / 2) / n);
      }
    }
    return;
  }
  // In units of 1/out_w source pixels across and 1/out_h down, output pixel o covers
  // [o * width, (o + 1) * width) and source pixel s covers [s * out_w, (s + 1) * out_w).
  struct Span {
    int32_t first;
    std::vector<int64_t> weights;
  };
  auto spans = [](int32_t src, int32_t dst) {
    std::vector<Span> result(static_cast<size_t>(dst));
    for (int32_t o = 0; o < dst; ++o) {
      const int64_t lo = int64_t(o) * src, hi = int64_t(o + 1) * src;
      Span& span = result[size_t(o)];
      span.first = int32_t(lo / dst);
      for (int64_t s = span.first; s * dst < hi && s < src; ++s)
        span.weights.push_back(std::min(hi, (s + 1) * dst) - std::max(lo, s * dst));
    }
    return result;
  };
  const std::vector<Span> across = spans(width, out_w), down = spans(height, out_h);
  const int64_t area = int64_t(width) * int64_t(height);
  for (int32_t oy = 0; oy < out_h; ++oy) {
    const Span& rows = down[size_t(oy)];
    uint8_t* dst = out + size_t(oy) * size_t(out_w) * 3;
    for (int32_t ox = 0; ox < out_w; ++ox) {
      const Span& cols = across[size_t(ox)];
      int64_t sum[3] = {0, 0, 0};
      for (size_t r = 0; r < rows.weights.size(); ++r) {
        const uint8_t* row = bottom_row + size_t(rows.first + int32_t(r)) * size_t(stride);
        for (size_t c = 0; c < cols.weights.size(); ++c) {
          const uint8_t* px = row + size_t(cols.first + int32_t(c)) * size_t(bytes_per_pixel);
          const int64_t w = rows.weights[r] * cols.weights[c];
          for (int k = 0; k < 3; ++k) sum[k] += w * px[k];
        }
      }
      for (int k = 0; k < 3; ++k) dst[size_t(ox) * 3 + size_t(k)] = uint8_t((sum[k] + area / 2) / area);
    }
  }
}

int32_t ResumableWaitState(int32_t saved) {
  switch (saved) {
    case 3:   // transition: its buffers and number are gone
    case 4:   // layer scroll
    case 13:  // timed wait: the time it waits for is not in the file
    case 14:  // wipe-in of a unit
    case 16:  // movie
    case 17:  // screen effect
      return 1;
    default:
      return saved;
  }
}

namespace {

// The stored records of a slot's page that a walk of LineCount records finds inside the
// text, and where they end.
struct PageWalk {
  int32_t records = 0;
  int32_t end = 0;
};
PageWalk walk_page(WindowSlot slot) {
  PageWalk walk;
  const uint8_t* text = slot.Text();
  const int32_t limit = int32_t(WindowSlot::kTextSize);
  for (int32_t j = 0; j < slot.LineCount(); ++j) {
    if (limit - walk.end < 2) break;
    const int len = text[walk.end];
    if (len < 2 || len > limit - walk.end) break;
    walk.end += len;
    ++walk.records;
  }
  return walk;
}

bool terminated(std::string_view field, size_t size) { return field.size() < size; }

}  // namespace

int32_t StoredTextEnd(WindowSlot slot) { return walk_page(slot).end; }

bool CheckSaveBlock(const uint8_t* bytes, size_t size, const SaveBlockContext& context, std::string& why) {
  auto fail = [&](std::string reason) {
    why = std::move(reason);
    return false;
  };
  // The view only reads; it takes a mutable pointer because the records' views do.
  const ScnSaveBlock block(const_cast<uint8_t*>(bytes), size, context.thumb_size);
  if (!block.HasTag()) return fail("no save tag");
  if (size < block.FixedSize()) return fail("shorter than its state block");
  const int32_t records = block.FileRecordCount();
  if (records < 1 || records > ScnSaveBlock::kMaxFileRecords) return fail("call count out of range");
  if (size < ScnSaveBlock::ReadSize(context.thumb_size, records)) return fail("shorter than its call records");

  const int32_t history_write = block.HistoryWrite(), history_count = block.HistoryCount();
  if (history_write < 0 || history_count < 0 || history_count > 256) return fail("history counters out of range");

  ScnStateBlock state;
  std::memcpy(state.data(), block.State(), ScnStateBlock::kSize);
  const int32_t wait = state.SavedWaitState();
  if (!((wait >= 0 && wait <= 18) || wait == 99)) return fail("unknown wait state");
  const int32_t windows = state.WindowCount();
  if (windows < 0 || windows > int32_t(ScnStateBlock::kWindowSlotCount)) return fail("window count out of range");
  if (windows > 0 && (state.WindowIndex() < 0 || state.WindowIndex() >= windows))
    return fail("current window outside the open windows");
  const int32_t layers = state.LayerCount();
  if (layers < 0 || layers > 8) return fail("layer count out of range");
  const int32_t parts = state.PartCount();
  if (parts < 0 || parts > int32_t(ScnStateBlock::kPartRecordCount)) return fail("part count out of range");
  const int32_t buttons = state.ButtonCount();
  if (buttons < 0 || buttons > int32_t(ScnStateBlock::kButtonRecordCount)) return fail("button count out of range");

  for (int i = 0; i < int(ScnStateBlock::kLayerInfoCount); ++i)
    if (!terminated(state.Layer(i).Name(), LayerInfo::kNameSize)) return fail("layer name not terminated");
  for (int i = 0; i < windows; ++i) {
    const WindowSlot slot = state.Window(i);
    const int32_t layout = slot.LayoutIndex();
    // -1 is what a slot made without any layout keeps.
    if (layout != -1 && !(context.layout_exists && context.layout_exists(layout)))
      return fail("window layout " + std::to_string(layout) + " does not exist");
    if (!terminated(slot.FaceName(), WindowSlot::kFaceNameSize) || !terminated(slot.Speaker(), WindowSlot::kSpeakerSize))
      return fail("window face or speaker not terminated");
    if (slot.LineCount() < 0 || walk_page(slot).records < slot.LineCount()) return fail("window page records damaged");
  }
  for (int i = 0; i < parts; ++i) {
    const PartRecord part = state.Part(i);
    if (part.Kind() < 0 || part.Kind() > 2) return fail("unknown part kind");
    if (!terminated(part.SetName(), PartRecord::kNameSize) || !terminated(part.ItemName(), PartRecord::kNameSize))
      return fail("part name not terminated");
  }
  for (int i = 0; i < buttons; ++i) {
    const ButtonRecord button = state.Button(i);
    const int16_t kind = button.Kind();
    if (kind < 0 || kind > 4 || kind == 3) return fail("unknown button kind");
    if (!terminated(button.Name(), ButtonRecord::kNameSize) || !terminated(button.Label(), ButtonRecord::kLabelSize) ||
        !terminated(button.Target(), ButtonRecord::kTargetSize))
      return fail("button text not terminated");
  }

  for (int32_t i = 0; i < records; ++i) {
    const SaveFileRecord record = block.FileRecord(i);
    if (!terminated(record.Name(), SaveFileRecord::kNameSize)) return fail("scenario file name not terminated");
    // A call made by the host has no file, and its position is never used.
    if (i > 0 && record.Name().empty()) continue;
    const int64_t file_size = context.scenario_size ? context.scenario_size(record.Name()) : -1;
    if (file_size < 0) return fail("no scenario file " + platform::cp932_to_utf8(record.Name()));
    // A position may stand on the file's end: the walk there finds the end of the script.
    if (record.Position() < 0 || record.Position() > file_size)
      return fail("position outside " + platform::cp932_to_utf8(record.Name()));
  }
  if (!terminated(block.MenuRecord().Path(), SaveMenuRecord::kPathSize)) return fail("menu name not terminated");
  return true;
}
