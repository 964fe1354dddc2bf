#include "platform/movie_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/movie_audio.h"

namespace platform {

namespace {

// Program streams and elementary video only: other demuxers (playlists, concatenation)
// would open whatever files or URLs a movie names.
constexpr const char* kAllowedDemuxers = "mpeg,mpegvideo";
constexpr int kIoBufferSize = 32768;
// Bounds the work of one Update on a file that never yields a frame.
constexpr int kMaxPacketsPerUpdate = 256;
// A damaged packet is dropped; this many failures in a row mean the stream is unreadable.
constexpr int kMaxFailuresInARow = 16;
constexpr int32_t kMaxMovieSide = SoftwarePresenter::kMaxSurfaceSide;
constexpr int64_t kDefaultFrameMs = 40;
// Row alignment of the scaler's output: the widest vector unit FFmpeg uses.
constexpr int kScaleAlign = 64;
// The sound is moved by at most this much to line it up with the pictures.
constexpr int64_t kMaxAlignFrames = 10 * kMovieAudioRate;

// The movie file for one demuxer: positioned reads on a descriptor that the video and the
// audio demuxers share.
struct FileRange {
  int fd = -1;
  int64_t size = 0;
  int64_t pos = 0;
};

int read_range(void* opaque, uint8_t* buf, int n) {
  auto* r = static_cast<FileRange*>(opaque);
  if (r->pos >= r->size || n <= 0) return AVERROR_EOF;
  size_t want = size_t(std::min<int64_t>(n, r->size - r->pos));
  ssize_t got;
  do {
    got = ::pread(r->fd, buf, want, off_t(r->pos));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return AVERROR(EIO);
  if (got == 0) return AVERROR_EOF;
  r->pos += got;
  return int(got);
}

int64_t seek_range(void* opaque, int64_t offset, int whence) {
  auto* r = static_cast<FileRange*>(opaque);
  if (whence & AVSEEK_SIZE) return r->size;
  int64_t base;
  switch (whence & 3) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = r->pos; break;
    case SEEK_END: base = r->size; break;
    default: return AVERROR(EINVAL);
  }
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return AVERROR(EINVAL);
  r->pos = base + offset;
  return r->pos;
}

// A movie never gets to open a second file or a URL.
int refuse_io_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

class Demuxer {
 public:
  Demuxer() = default;
  ~Demuxer() { Close(); }
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;

  // format null probes among the allowed demuxers.
  bool Open(int fd, int64_t size, const AVInputFormat* format) {
    Close();
    range_ = {fd, size, 0};
    auto* buf = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buf) return false;
    pb_ = avio_alloc_context(buf, kIoBufferSize, 0, &range_, read_range, nullptr, seek_range);
    if (!pb_) {
      av_free(buf);
      return false;
    }
    AVFormatContext* f = avformat_alloc_context();
    if (!f) {
      Close();
      return false;
    }
    f->pb = pb_;
    f->flags |= AVFMT_FLAG_CUSTOM_IO;
    f->io_open = refuse_io_open;
    f->format_whitelist = av_strdup(kAllowedDemuxers);
    f->protocol_whitelist = av_strdup("file");
    if (!f->format_whitelist || !f->protocol_whitelist) {
      avformat_free_context(f);
      Close();
      return false;
    }
    if (avformat_open_input(&f, nullptr, format, nullptr) < 0) {  // frees f
      Close();
      return false;
    }
    fmt_ = f;
    return true;
  }

  void Close() {
    if (fmt_) avformat_close_input(&fmt_);
    if (pb_) {
      av_freep(&pb_->buffer);
      avio_context_free(&pb_);
    }
  }

  AVFormatContext* fmt() const { return fmt_; }
  // A read failure of the file itself, as opposed to its end.
  bool IoFailed() const { return pb_ && pb_->error < 0 && pb_->error != AVERROR_EOF; }

 private:
  FileRange range_;
  AVIOContext* pb_ = nullptr;
  AVFormatContext* fmt_ = nullptr;
};

AVCodecContext* open_decoder(const AVCodecParameters* par) {
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 1;  // the frames are small; threads gain nothing and cost a start-up
  if (avcodec_parameters_to_context(c, par) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

// The sound track, read by a demuxer of its own on the audio device's thread and
// converted to 44100 Hz 16-bit stereo.
class AudioTrack {
 public:
  ~AudioTrack() {
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
  }

  // zero_us: the time of the first picture.
  bool Open(int fd, int64_t size, const AVInputFormat* format, int stream_id, const AVCodecParameters* par,
            int64_t zero_us, int64_t skip_frames) {
    stream_id_ = stream_id;
    zero_us_ = zero_us;
    skip_ = skip_frames;
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    return pkt_ && frame_ && demux_.Open(fd, size, format) && (dec_ = open_decoder(par)) != nullptr;
  }

  size_t Pull(int16_t* out, size_t frames) {
    size_t done = 0;
    while (done < frames) {
      size_t available = (fifo_.size() - pos_) / 2;
      if (available == 0) {
        fifo_.clear();
        pos_ = 0;
        if (!Refill()) break;
        continue;
      }
      if (skip_ > 0) {
        size_t k = size_t(std::min<int64_t>(skip_, int64_t(available)));
        pos_ += k * 2;
        skip_ -= int64_t(k);
        continue;
      }
      size_t k = std::min(frames - done, available);
      std::memcpy(out + done * 2, fifo_.data() + pos_, k * 4);
      pos_ += k * 2;
      done += k;
    }
    return done;
  }

 private:
  // Appends the next decoded frame's samples; false once the track has ended.
  bool Refill() {
    while (!ended_) {
      int r = avcodec_receive_frame(dec_, frame_);
      if (r == 0) {
        failures_ = 0;
        if (!aligned_) Align(frame_);
        Resample(frame_);
        return true;
      }
      if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && draining_)) {
        ended_ = true;
        Resample(nullptr);  // what the resampler still holds
        return !fifo_.empty();
      }
      if (r != AVERROR(EAGAIN)) {
        if (++failures_ > kMaxFailuresInARow) ended_ = true;
        continue;
      }
      r = av_read_frame(demux_.fmt(), pkt_);
      if (r < 0) {
        if (demux_.IoFailed() || ++failures_ > kMaxFailuresInARow) {
          ended_ = true;
        } else if (r == AVERROR_EOF || avio_feof(demux_.fmt()->pb)) {
          avcodec_send_packet(dec_, nullptr);
          draining_ = true;
        }
        continue;
      }
      const AVStream* st = demux_.fmt()->streams[pkt_->stream_index];
      if (st->id == stream_id_) {
        time_base_ = st->time_base;
        if (avcodec_send_packet(dec_, pkt_) < 0 && ++failures_ > kMaxFailuresInARow) ended_ = true;
      }
      av_packet_unref(pkt_);
    }
    return false;
  }

  // Lines the sound up with the first picture: what comes before it is skipped, and a
  // sound that starts later is preceded by silence.
  void Align(const AVFrame* f) {
    aligned_ = true;
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE || zero_us_ == AV_NOPTS_VALUE || time_base_.num <= 0 || time_base_.den <= 0) return;
    int64_t off_us = av_rescale_q(ts, time_base_, AV_TIME_BASE_Q) - zero_us_;
    int64_t frames = std::clamp<int64_t>(av_rescale(off_us, kMovieAudioRate, AV_TIME_BASE), -kMaxAlignFrames,
                                         kMaxAlignFrames);
    if (frames < 0)
      skip_ += -frames;
    else
      fifo_.resize(fifo_.size() + size_t(frames) * 2, 0);
  }

  void Resample(const AVFrame* f) {
    // The converter is set up for the first frame's format; a damaged stream can change the
    // format, rate or channel count on the way, and converting such a frame would read planes
    // that it does not have. Those frames are dropped.
    if (f && swr_ &&
        (f->format != in_format_ || f->sample_rate != in_rate_ || f->ch_layout.nb_channels != in_channels_))
      return;
    if (!swr_) {
      if (!f) return;
      in_format_ = f->format;
      in_rate_ = f->sample_rate;
      in_channels_ = f->ch_layout.nb_channels;
      AVChannelLayout in_layout{};
      if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0)
        av_channel_layout_default(&in_layout, std::max(1, f->ch_layout.nb_channels));
      else
        av_channel_layout_copy(&in_layout, &f->ch_layout);
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      int ok = swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, kMovieAudioRate, &in_layout,
                                   AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&in_layout);
      if (ok < 0 || swr_init(swr_) < 0) {
        swr_free(&swr_);
        ended_ = true;
        return;
      }
    }
    int in = f ? f->nb_samples : 0;
    int room = swr_get_out_samples(swr_, in);
    if (room <= 0) return;
    size_t old = fifo_.size();
    fifo_.resize(old + size_t(room) * 2);
    auto* dst = reinterpret_cast<uint8_t*>(fifo_.data() + old);
    int n = swr_convert(swr_, &dst, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, in);
    fifo_.resize(old + size_t(std::max(n, 0)) * 2);
  }

  Demuxer demux_;
  AVCodecContext* dec_ = nullptr;
  SwrContext* swr_ = nullptr;
  int in_format_ = -1;
  int in_rate_ = 0;
  int in_channels_ = 0;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_id_ = 0;
  AVRational time_base_{1, 90000};
  int64_t zero_us_ = AV_NOPTS_VALUE;
  bool aligned_ = false;
  int64_t skip_ = 0;
  std::vector<int16_t> fifo_;
  size_t pos_ = 0;
  bool draining_ = false;
  bool ended_ = false;
  int failures_ = 0;
};

class FfmpegMovieStream : public MovieStream {
 public:
  ~FfmpegMovieStream() override {
    Stop();
    CloseFile();
    audio_device_.reset();
    av_frame_free(&current_);
    av_frame_free(&pending_);
    av_packet_free(&pkt_);
  }

  bool Initialize() override {
    av_log_set_level(AV_LOG_FATAL);  // damaged movies are expected; the steps log their own failures
    if (!av_find_input_format("mpeg") || !av_find_input_format("mpegvideo")) return false;
    pkt_ = av_packet_alloc();
    pending_ = av_frame_alloc();
    current_ = av_frame_alloc();
    initialized_ = pkt_ && pending_ && current_;
    return initialized_;
  }

  bool AddVideo(Presenter* presenter) override {
    if (!initialized_ || !presenter) return false;
    presenter_ = presenter;
    return true;
  }

  bool AddAudio() override {
    if (!initialized_) return false;
    audio_device_ = open_movie_audio_device();
    return audio_device_ != nullptr;
  }

  bool OpenFile(const std::string& program_path) override {
    if (!initialized_ || fd_ >= 0) return false;
    fd_ = file_open_read(program_path);
    if (fd_ < 0) return false;
    int64_t size = file_length(fd_);
    if (size <= 0 || !demux_.Open(fd_, size, nullptr) || avformat_find_stream_info(demux_.fmt(), nullptr) < 0) {
      log_line("movie: not a playable MPEG stream: " + resolve_path(program_path));
      CloseFile();
      return false;
    }
    size_ = size;
    audio_index_ = av_find_best_stream(demux_.fmt(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return true;
  }

  bool FindVideoStream() override {
    if (!demux_.fmt()) return false;
    int i = av_find_best_stream(demux_.fmt(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (i < 0) return false;
    video_index_ = i;
    const AVStream* st = demux_.fmt()->streams[i];
    time_base_ = st->time_base;
    if (time_base_.num <= 0 || time_base_.den <= 0) time_base_ = {1, 90000};
    AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    frame_ms_ = rate.num > 0 && rate.den > 0 ? std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000)
                                              : kDefaultFrameMs;
    // The first picture is time 0; the sound is lined up with it when it starts.
    zero_ts_ = st->start_time;
    return true;
  }

  bool OpenVideoDecoder() override {
    if (video_index_ < 0) return false;
    vdec_ = open_decoder(demux_.fmt()->streams[video_index_]->codecpar);
    return vdec_ != nullptr;
  }

  bool CreateSample() override {
    if (!vdec_) return false;
    int32_t w = vdec_->width, h = vdec_->height;
    if (w <= 0 || h <= 0 || w > kMaxMovieSide || h > kMaxMovieSide || vdec_->pix_fmt == AV_PIX_FMT_NONE) return false;
    sws_ = sws_getContext(w, h, vdec_->pix_fmt, w, h, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return false;
    // The scaler writes in blocks of pixels, past the end of a row: it writes into a picture
    // of FFmpeg's own, with the alignment and padding it expects, and the rows are copied
    // into the sample from there.
    av_frame_free(&scaled_);
    scaled_ = av_frame_alloc();
    if (!scaled_) return false;
    scaled_->format = AV_PIX_FMT_BGR24;
    scaled_->width = w;
    scaled_->height = h;
    if (av_frame_get_buffer(scaled_, kScaleAlign) < 0) {
      av_frame_free(&scaled_);
      return false;
    }
    width_ = w;
    height_ = h;
    return true;
  }

  PresentSurface* SampleSurface(Rect& rect) override {
    if (!surface_) {
      if (!sws_ || !presenter_) return nullptr;
      surface_ = presenter_->CreateSurface(width_, height_);
      // The presenter may be released while the stream lives on; the surface does not need it.
      presenter_ = nullptr;
      if (!surface_) return nullptr;
    }
    rect = {0, 0, width_, height_};
    return surface_.get();
  }

  bool SeekToStart() override {
    if (!vdec_) return false;
    bool was_running = running_;
    Stop();
    if (avformat_seek_file(demux_.fmt(), -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) < 0) return false;
    avcodec_flush_buffers(vdec_);
    have_pending_ = shown_ = draining_ = eof_ = false;
    failures_ = 0;
    last_ms_ = -1;
    paused_at_ = 0;
    return was_running ? Run() : true;
  }

  bool Run() override {
    if (running_) return true;
    if (!vdec_ || !surface_) return false;
    start_ms_ = time_get_time() - uint32_t(paused_at_);
    running_ = true;
    if (audio_device_ && audio_index_ >= 0) {
      auto track = std::make_unique<AudioTrack>();
      const AVFormatContext* f = demux_.fmt();
      int64_t skip = paused_at_ * kMovieAudioRate / 1000;
      AudioTrack* t = track.get();
      int64_t zero_us = zero_ts_ == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(zero_ts_, time_base_, AV_TIME_BASE_Q);
      if (track->Open(fd_, size_, f->iformat, f->streams[audio_index_]->id, f->streams[audio_index_]->codecpar,
                      zero_us, skip) &&
          audio_device_->Start([t](int16_t* out, size_t n) { return t->Pull(out, n); })) {
        audio_track_ = std::move(track);
      } else {
        log_line("movie: the sound track cannot be played; the pictures play on");
      }
    }
    return true;
  }

  void Stop() override {
    if (!running_) return;
    if (audio_device_) audio_device_->Stop();
    audio_track_.reset();
    paused_at_ = Elapsed();
    running_ = false;
  }

  SampleUpdate Update() override {
    if (!running_) return SampleUpdate::Pending;
    const int64_t now = Elapsed();
    packets_ = 0;
    bool fresh = false;
    for (;;) {
      if (!have_pending_) {
        Decoded r = DecodeNext(pending_);
        if (r == Decoded::Error) return SampleUpdate::Failed;
        if (r != Decoded::Frame) break;
        pending_ms_ = FrameTime(pending_);
        have_pending_ = true;
      }
      if (pending_ms_ > now) break;
      // Only the last frame that is due gets converted; the ones before it were late.
      std::swap(current_, pending_);
      current_ms_ = pending_ms_;
      have_pending_ = false;
      fresh = true;
    }
    if (fresh) {
      Convert(current_);
      shown_ = true;
      shown_end_ms_ = current_ms_ + frame_ms_;
      return SampleUpdate::NewFrame;
    }
    if (eof_ && !have_pending_ && (!shown_ || now >= shown_end_ms_)) return SampleUpdate::EndOfStream;
    return shown_ ? SampleUpdate::NoUpdate : SampleUpdate::Pending;
  }

 private:
  enum class Decoded { Frame, End, Later, Error };

  int64_t Elapsed() const { return int64_t(uint32_t(time_get_time() - start_ms_)); }

  Decoded DecodeNext(AVFrame* out) {
    for (;;) {
      int r = avcodec_receive_frame(vdec_, out);
      if (r == 0) {
        failures_ = 0;
        return Decoded::Frame;
      }
      if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && draining_)) {
        eof_ = true;
        return Decoded::End;
      }
      if (r != AVERROR(EAGAIN)) {
        if (++failures_ > kMaxFailuresInARow) return Decoded::Error;
        continue;
      }
      if (packets_ >= kMaxPacketsPerUpdate) return Decoded::Later;
      ++packets_;
      r = av_read_frame(demux_.fmt(), pkt_);
      if (r < 0) {
        if (demux_.IoFailed()) return Decoded::Error;
        if (r == AVERROR_EOF || avio_feof(demux_.fmt()->pb)) {
          avcodec_send_packet(vdec_, nullptr);
          draining_ = true;
        } else if (r == AVERROR(EAGAIN)) {
          return Decoded::Later;
        } else if (++failures_ > kMaxFailuresInARow) {
          return Decoded::Error;
        }
        continue;
      }
      if (pkt_->stream_index == video_index_ && avcodec_send_packet(vdec_, pkt_) < 0 &&
          ++failures_ > kMaxFailuresInARow) {
        av_packet_unref(pkt_);
        return Decoded::Error;
      }
      av_packet_unref(pkt_);
    }
  }

  // Milliseconds from the start of the movie.
  int64_t FrameTime(const AVFrame* f) {
    int64_t ts = f->best_effort_timestamp;
    int64_t ms;
    if (ts == AV_NOPTS_VALUE) {
      ms = last_ms_ < 0 ? 0 : last_ms_ + frame_ms_;
    } else {
      if (zero_ts_ == AV_NOPTS_VALUE) zero_ts_ = ts;
      int64_t rel;
      if (__builtin_sub_overflow(ts, zero_ts_, &rel)) rel = 0;
      ms = std::max<int64_t>(0, av_rescale_q(rel, time_base_, AVRational{1, 1000}));
    }
    last_ms_ = ms;
    return ms;
  }

  void Convert(const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxMovieSide || f->height > kMaxMovieSide) return;
    // A stream may change its picture size; it is scaled to the sample's size.
    sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), width_, height_,
                                AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    if (sws_scale(sws_, f->data, f->linesize, 0, f->height, scaled_->data, scaled_->linesize) != height_) return;
    // The sample's rows are bottom-up.
    const size_t row_bytes = size_t(width_) * 3;
    for (int32_t y = 0; y < height_; ++y)
      std::memcpy(surface_->Row(y), scaled_->data[0] + intptr_t(y) * scaled_->linesize[0], row_bytes);
  }

  void CloseFile() {
    surface_.reset();
    av_frame_free(&scaled_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    avcodec_free_context(&vdec_);
    video_index_ = audio_index_ = -1;
    demux_.Close();
    file_close(fd_);
  }

  bool initialized_ = false;
  Presenter* presenter_ = nullptr;
  std::unique_ptr<MovieAudioDevice> audio_device_;

  int fd_ = -1;
  int64_t size_ = 0;
  Demuxer demux_;
  int video_index_ = -1;
  int audio_index_ = -1;
  AVCodecContext* vdec_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVFrame* scaled_ = nullptr;  // the scaler's output, the sample's size
  AVPacket* pkt_ = nullptr;
  AVFrame* pending_ = nullptr;
  AVFrame* current_ = nullptr;
  std::unique_ptr<PresentSurface> surface_;
  int32_t width_ = 0, height_ = 0;
  std::unique_ptr<AudioTrack> audio_track_;

  AVRational time_base_{1, 90000};
  int64_t zero_ts_ = AV_NOPTS_VALUE;
  int64_t frame_ms_ = kDefaultFrameMs;
  bool running_ = false;
  uint32_t start_ms_ = 0;
  int64_t paused_at_ = 0;
  int packets_ = 0;
  bool have_pending_ = false;
  int64_t pending_ms_ = 0;
  int64_t current_ms_ = 0;
  int64_t last_ms_ = -1;
  bool shown_ = false;
  int64_t shown_end_ms_ = 0;
  bool draining_ = false;
  bool eof_ = false;
  int failures_ = 0;
};

}  // namespace

std::unique_ptr<MovieStream> FfmpegMovieStreamSystem::Create() { return std::make_unique<FfmpegMovieStream>(); }

}  // namespace platform

// The entry of the movie module (see movie_stream.h): the game finds the streams by this name.
extern "C" __attribute__((visibility("default"))) platform::MovieStreamSystem* gkeso_movie_stream_system() {
  static platform::FfmpegMovieStreamSystem system;
  return &system;
}
