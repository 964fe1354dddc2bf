/*
 * Pulls compressed audio through libsndfile and, when the rates differ, libsamplerate, and hands
 * it out as PCM bytes. Read drains pending_ and calls Produce for another block when it runs dry;
 * Produce decodes directly or lets the resampler call back into SupplyFloat. Beneath both,
 * libsndfile reaches the file through the Vio functions, which share fd_, start_, length_ and
 * pos_. Open has to succeed before Read or Rewind can do anything, and a null sf_ marks the closed
 * state.
 */
#include "sound/wave_converter.h"

#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sonaru {

namespace {

// Sizes the buffers in Open and is also the frame count asked of each decode call, so both must
// keep using the same value or a decode would overrun its buffer.
constexpr int kBlockFrames = 4096;

constexpr uint16_t kTagMsAdpcm = 0x0002;
constexpr uint16_t kTagFloat = 0x0003;
constexpr uint16_t kTagALaw = 0x0006;
constexpr uint16_t kTagMuLaw = 0x0007;
constexpr uint16_t kTagImaAdpcm = 0x0011;
constexpr uint16_t kTagGsm610 = 0x0031;

// Maps interleaved frames of `in_ch` channels to `out_ch` (1 or 2) channels.
template <class T, class Acc>
void map_channels(const T* in, int in_ch, T* out, int out_ch, int frames) {
  for (int i = 0; i < frames; ++i) {
    const T* f = in + size_t(i) * in_ch;
    if (out_ch == 1) {
      // Acc must hold the sum of two samples: as shorts, 30000 and 20001 give 50001, which needs
      // an int, and halve to 25000. Channels after the second are dropped.
      out[i] = in_ch == 1 ? f[0] : T((Acc(f[0]) + Acc(f[1])) / 2);
    } else {
      out[2 * i] = f[0];
      out[2 * i + 1] = in_ch == 1 ? f[0] : f[1];
    }
  }
}

}  // namespace

bool WaveConverter::SupportedTag(uint16_t tag) {
  switch (tag) {
    case kTagMsAdpcm:
    case kTagFloat:
    case kTagALaw:
    case kTagMuLaw:
    case kTagImaAdpcm:
    case kTagGsm610:
      return true;
    default:
      return false;
  }
}

// Open hands `this` to both libraries as their user pointer, so an Impl must stay at one address
// while it is open.
struct WaveConverter::Impl {
  ~Impl() { Close(); }
  bool Open(int fd, int64_t start, int64_t end, const PcmFormat& target);
  int Read(uint8_t* out, int bytes);
  bool Rewind();
  void Close();

  static sf_count_t VioLength(void* self);
  static sf_count_t VioSeek(sf_count_t offset, int whence, void* self);
  static sf_count_t VioRead(void* ptr, sf_count_t count, void* self);
  static sf_count_t VioWrite(const void* ptr, sf_count_t count, void* self);
  static sf_count_t VioTell(void* self);
  static long SupplyFloat(void* self, float** data);

  // Decodes one block into pending_; the frames produced, 0 at the end, -1 on a failure.
  int Produce();
  void StoreFrames(const short* samples, int frames);

  // Borrowed: Close only forgets the descriptor, so the caller keeps it open while converting and
  // closes it afterwards.
  int fd_ = -1;
  int64_t start_ = 0;
  int64_t length_ = 0;
  // Relative to start_, not to the file; a seek may leave it beyond length_.
  int64_t pos_ = 0;
  SNDFILE* sf_ = nullptr;
  SF_INFO info_{};
  PcmFormat target_;
  SRC_STATE* src_ = nullptr;
  double ratio_ = 1.0;
  bool read_float_ = false;
  std::vector<short> in16_;
  std::vector<float> inf_;
  std::vector<float> mapped_;
  std::vector<float> outf_;
  std::vector<short> out16_;
  std::vector<uint8_t> pending_;
  size_t pending_pos_ = 0;
};

bool WaveConverter::Impl::Open(int fd, int64_t start, int64_t end, const PcmFormat& target) {
  Close();
  if (!playable_format(target) || end <= start) return false;
  fd_ = fd;
  start_ = start;
  length_ = end - start;
  pos_ = 0;
  target_ = target;
  SF_VIRTUAL_IO vio{&VioLength, &VioSeek, &VioRead, &VioWrite, &VioTell};
  info_ = SF_INFO{};
  sf_ = sf_open_virtual(&vio, SFM_READ, &info_, this);
  if (!sf_) return false;
  // libsndfile recognises many containers, so others are turned away here. The channel limit
  // bounds the buffers below: 64 channels make 4096 * 64 = 262144 samples.
  if (info_.channels < 1 || info_.channels > 64 || info_.samplerate <= 0 ||
      (info_.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) {
    Close();
    return false;
  }
  in16_.resize(size_t(kBlockFrames) * info_.channels);
  // Float data is read as float: libsndfile would scale it to the file's own peak as shorts.
  const int subtype = info_.format & SF_FORMAT_SUBMASK;
  read_float_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
  inf_.resize(size_t(kBlockFrames) * info_.channels);
  mapped_.resize(size_t(kBlockFrames) * target_.channels);
  if (uint32_t(info_.samplerate) != target_.rate) {
    // Output rate over input rate, as libsamplerate wants it: 22050 to 44100 gives 2.0. With equal
    // rates src_ stays null, which Produce takes to mean no resampling.
    ratio_ = double(target_.rate) / double(info_.samplerate);
    int err = 0;
    // Created with the target's channel count because SupplyFloat maps the channels before the
    // resampler sees them.
    src_ = src_callback_new(&SupplyFloat, SRC_SINC_FASTEST, target_.channels, &err, this);
    if (!src_) {
      Close();
      return false;
    }
    outf_.resize(size_t(kBlockFrames) * target_.channels);
  }
  out16_.resize(size_t(kBlockFrames) * target_.channels);
  pending_.reserve(size_t(kBlockFrames) * target_.block_align);
  return true;
}

void WaveConverter::Impl::Close() {
  if (sf_) sf_close(sf_);
  sf_ = nullptr;
  if (src_) src_delete(src_);
  src_ = nullptr;
  pending_.clear();
  pending_pos_ = 0;
  fd_ = -1;
}

bool WaveConverter::Impl::Rewind() {
  if (!sf_ || sf_seek(sf_, 0, SEEK_SET) < 0) return false;
  // Clears the resampler's history, or the end of the last pass would blend into the first samples
  // of the next.
  if (src_) src_reset(src_);
  pending_.clear();
  pending_pos_ = 0;
  return true;
}

int WaveConverter::Impl::Read(uint8_t* out, int bytes) {
  if (!sf_) return -1;
  const int frame = target_.block_align;
  // Rounds down to whole frames: 10 bytes with 4-byte frames become 8. A request smaller than one
  // frame returns 0, just as the end does.
  const int want = bytes / frame * frame;
  int done = 0;
  while (done < want) {
    if (pending_pos_ < pending_.size()) {
      const int n = int(std::min<size_t>(pending_.size() - pending_pos_, size_t(want - done)));
      std::memcpy(out + done, pending_.data() + pending_pos_, size_t(n));
      pending_pos_ += size_t(n);
      done += n;
      continue;
    }
    const int produced = Produce();
    // Bytes already copied are reported first; a later call runs Produce again.
    if (produced < 0) return done > 0 ? done : -1;
    if (produced == 0) break;
  }
  return done;
}

int WaveConverter::Impl::Produce() {
  pending_.clear();
  pending_pos_ = 0;
  if (!src_ && read_float_) {
    const sf_count_t n = sf_readf_float(sf_, inf_.data(), kBlockFrames);
    if (n < 0) return -1;
    // libsndfile returns 0 frames both at the end and on an error, so sf_error has to tell them
    // apart.
    if (n == 0) return sf_error(sf_) == SF_ERR_NO_ERROR ? 0 : -1;
    map_channels<float, float>(inf_.data(), info_.channels, mapped_.data(), target_.channels, int(n));
    src_float_to_short_array(mapped_.data(), out16_.data(), int(n) * target_.channels);
    StoreFrames(out16_.data(), int(n));
    return int(n);
  }
  if (!src_) {
    const sf_count_t n = sf_readf_short(sf_, in16_.data(), kBlockFrames);
    if (n < 0) return -1;
    if (n == 0) return sf_error(sf_) == SF_ERR_NO_ERROR ? 0 : -1;
    map_channels<short, int>(in16_.data(), info_.channels, out16_.data(), target_.channels, int(n));
    StoreFrames(out16_.data(), int(n));
    return int(n);
  }
  const long n = src_callback_read(src_, ratio_, kBlockFrames, outf_.data());
  if (n < 0) return -1;
  if (n == 0) return src_error(src_) == 0 ? 0 : -1;
  src_float_to_short_array(outf_.data(), out16_.data(), int(n) * target_.channels);
  StoreFrames(out16_.data(), int(n));
  return int(n);
}

void WaveConverter::Impl::StoreFrames(const short* samples, int frames) {
  const size_t count = size_t(frames) * target_.channels;
  if (target_.bits == 8) {
    pending_.resize(count);
    // 8-bit PCM is unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
    for (size_t i = 0; i < count; ++i) pending_[i] = uint8_t((samples[i] >> 8) + 128);
  } else {
    pending_.resize(count * 2);
    for (size_t i = 0; i < count; ++i) {
      // Low byte first whatever the host's order: -2 is 0xFFFE and is stored as FE FF.
      pending_[2 * i] = uint8_t(uint16_t(samples[i]));
      pending_[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
  }
}

// libsamplerate keeps the returned pointer until it asks again, so nothing else may write mapped_
// while src_ exists; Produce uses it directly only when src_ is null.
long WaveConverter::Impl::SupplyFloat(void* self, float** data) {
  auto* c = static_cast<Impl*>(self);
  const sf_count_t n = sf_readf_float(c->sf_, c->inf_.data(), kBlockFrames);
  if (n <= 0) return 0;
  map_channels<float, float>(c->inf_.data(), c->info_.channels, c->mapped_.data(), c->target_.channels, int(n));
  *data = c->mapped_.data();
  return long(n);
}

sf_count_t WaveConverter::Impl::VioLength(void* self) { return static_cast<Impl*>(self)->length_; }

sf_count_t WaveConverter::Impl::VioSeek(sf_count_t offset, int whence, void* self) {
  auto* c = static_cast<Impl*>(self);
  int64_t base = whence == SEEK_CUR ? c->pos_ : whence == SEEK_END ? c->length_ : 0;
  c->pos_ = std::max<int64_t>(0, base + offset);
  return c->pos_;
}

sf_count_t WaveConverter::Impl::VioRead(void* ptr, sf_count_t count, void* self) {
  auto* c = static_cast<Impl*>(self);
  // Keeps libsndfile inside the range: with length_ 1000 and pos_ 900, a request for 400 bytes
  // gets 100, and at or past the end it gets 0.
  const int64_t n = std::min<int64_t>(count, c->length_ - c->pos_);
  if (n <= 0) return 0;
  const ssize_t r = ::pread(c->fd_, ptr, size_t(n), off_t(c->start_ + c->pos_));
  if (r <= 0) return 0;
  c->pos_ += r;
  return r;
}

// Fills the write slot of SF_VIRTUAL_IO; the file is opened with SFM_READ.
sf_count_t WaveConverter::Impl::VioWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t WaveConverter::Impl::VioTell(void* self) { return static_cast<Impl*>(self)->pos_; }

WaveConverter::WaveConverter() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
WaveConverter::~WaveConverter() = default;
bool WaveConverter::Open(int fd, int64_t start, int64_t end, const PcmFormat& target) {
  return impl_->Open(fd, start, end, target);
}
int WaveConverter::Read(uint8_t* out, int bytes) { return impl_->Read(out, bytes); }
bool WaveConverter::Rewind() { return impl_->Rewind(); }
void WaveConverter::Close() { impl_->Close(); }
bool WaveConverter::IsOpen() const { return impl_->sf_ != nullptr; }

}  // namespace sonaru
