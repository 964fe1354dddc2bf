/*
 * Encodes generated pictures and a sine tone with libavcodec and muxes them with libavformat into
 * memory. BuildMpegMovie uses one Muxer per movie, whose Run opens the encoders, writes the
 * header, alternates EncodeVideo and EncodeAudio by time, flushes both encoders and writes the
 * trailer. Both encode methods feed Drain, which passes packets to the muxer, and the muxer's
 * output reaches the Sink through the two callbacks. When a step fails, Run returns false and the
 * destructor releases whatever had been allocated.
 */
#include "tools/formats/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

#include "platform/file.h"

namespace tools {

namespace {

struct Sink {
  std::vector<uint8_t> bytes;
  int64_t pos = 0;
};

int sink_write(void* opaque, uint8_t* buf, int n) {
  auto* s = static_cast<Sink*>(opaque);
  // Grows only when the write passes the end, so a write after a seek back overwrites in place. A
  // gap left by a seek past the end is filled with zeros.
  if (s->pos + n > int64_t(s->bytes.size())) s->bytes.resize(size_t(s->pos + n));
  std::memcpy(s->bytes.data() + s->pos, buf, size_t(n));
  s->pos += n;
  return n;
}

int64_t sink_seek(void* opaque, int64_t offset, int whence) {
  auto* s = static_cast<Sink*>(opaque);
  // AVSEEK_SIZE asks for the length and must leave the position alone. The masks below drop extra
  // flag bits that libavformat may add to whence.
  if (whence & AVSEEK_SIZE) return int64_t(s->bytes.size());
  int64_t base = (whence & 3) == SEEK_CUR ? s->pos : (whence & 3) == SEEK_END ? int64_t(s->bytes.size()) : 0;
  if (base + offset < 0) return AVERROR(EINVAL);
  s->pos = base + offset;
  return s->pos;
}

class Muxer {
 public:
  // Run can return at any step, so members may still be null here; the free functions used accept
  // that. The streams belong to oc_ and go with it.
  ~Muxer() {
    av_frame_free(&vframe_);
    av_frame_free(&aframe_);
    av_packet_free(&pkt_);
    sws_freeContext(sws_);
    avcodec_free_context(&venc_);
    avcodec_free_context(&aenc_);
    if (oc_) {
      if (oc_->pb) {
        // A custom I/O context is not freed by avformat_free_context. Its buffer is taken from pb
        // rather than from the pointer first allocated, because libavformat may have replaced it.
        av_freep(&oc_->pb->buffer);
        avio_context_free(&oc_->pb);
      }
      avformat_free_context(oc_);
    }
  }

  bool Run(const MovieParams& params, std::vector<uint8_t>& out) {
    params_ = params;
    const bool video = params.frames > 0;
    const bool audio = params.tone_hz > 0 && !params.elementary;
    if (!video && !audio) return false;
    if (params.elementary && !video) return false;
    if (avformat_alloc_output_context2(&oc_, nullptr, params.elementary ? "mpeg1video" : "mpeg", nullptr) < 0)
      return false;
    auto* buf = static_cast<uint8_t*>(av_malloc(32768));
    if (!buf) return false;
    oc_->pb = avio_alloc_context(buf, 32768, 1, &sink_, nullptr, sink_write, sink_seek);
    if (!oc_->pb) {
      av_free(buf);
      return false;
    }
    pkt_ = av_packet_alloc();
    // Both streams must exist with their codec parameters filled in before the header is written.
    if (!pkt_ || (video && !OpenVideo()) || (audio && !OpenAudio())) return false;
    if (avformat_write_header(oc_, nullptr) < 0) return false;

    const double seconds = params.seconds > 0 ? params.seconds : double(params.frames) / params.fps;
    // Rounded to the nearest sample: 25 frames at 25 fps last 1 s, or 44100 samples. MP2 frames
    // hold 1152 samples, so that takes 39 of them, the last one padded with silence.
    const int64_t total_samples = audio ? int64_t(seconds * 44100.0 + 0.5) : 0;
    int frame = 0;
    int64_t sample = 0;
    // Pictures and sound in time order, so that the system stream interleaves them.
    while ((video && frame < params.frames) || (audio && sample < total_samples)) {
      // A picture goes out once the sound has reached its time, or when no sound is left. At 25
      // fps picture 1 is due at 0.04 s: it waits at sample 1152 (0.026 s) and is taken at 2304
      // (0.052 s).
      bool take_video = video && frame < params.frames &&
                        (!audio || sample >= total_samples || double(frame) / params.fps <= double(sample) / 44100.0);
      if (take_video) {
        if (!EncodeVideo(frame++)) return false;
      } else {
        if (!EncodeAudio(sample, total_samples)) return false;
        sample += aenc_->frame_size;
      }
    }
    // Encoders may hold back packets, so both are flushed before the trailer closes the file.
    if ((video && !Drain(venc_, vst_, nullptr)) || (audio && !Drain(aenc_, ast_, nullptr))) return false;
    if (av_write_trailer(oc_) < 0) return false;
    // Pushes what is still in the I/O buffer into sink_, which must be complete before its bytes
    // are moved out.
    avio_flush(oc_->pb);
    out = std::move(sink_.bytes);
    return true;
  }

 private:
  bool OpenVideo() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) return false;
    venc_ = avcodec_alloc_context3(codec);
    vst_ = avformat_new_stream(oc_, nullptr);
    if (!venc_ || !vst_) return false;
    venc_->width = params_.width;
    venc_->height = params_.height;
    venc_->time_base = {1, params_.fps};
    venc_->framerate = {params_.fps, 1};
    venc_->pix_fmt = AV_PIX_FMT_YUV420P;
    venc_->gop_size = params_.gop;
    venc_->max_b_frames = 0;
    venc_->thread_count = 1;
    if (params_.bit_rate > 0) {
      venc_->bit_rate = params_.bit_rate;
    } else {
      venc_->flags |= AV_CODEC_FLAG_QSCALE;
      // Quality is given in lambda units, so quantiser 2 is scaled by FF_QP2LAMBDA.
      venc_->global_quality = FF_QP2LAMBDA * 2;
    }
    if (avcodec_open2(venc_, codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(vst_->codecpar, venc_) < 0) return false;
    vst_->time_base = venc_->time_base;
    vframe_ = av_frame_alloc();
    if (!vframe_) return false;
    vframe_->format = AV_PIX_FMT_YUV420P;
    vframe_->width = params_.width;
    vframe_->height = params_.height;
    if (av_frame_get_buffer(vframe_, 0) < 0) return false;
    sws_ = sws_getContext(params_.width, params_.height, AV_PIX_FMT_BGR24, params_.width, params_.height, AV_PIX_FMT_YUV420P,
                          SWS_BILINEAR, nullptr, nullptr, nullptr);
    bgr_stride_ = params_.width * 3;
    bgr_.resize(size_t(bgr_stride_) * size_t(params_.height));
    return sws_ != nullptr;
  }

  bool OpenAudio() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec) return false;
    aenc_ = avcodec_alloc_context3(codec);
    ast_ = avformat_new_stream(oc_, nullptr);
    if (!aenc_ || !ast_) return false;
    aenc_->sample_fmt = AV_SAMPLE_FMT_S16;
    aenc_->sample_rate = 44100;
    aenc_->bit_rate = 128000;
    const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO, stereo = AV_CHANNEL_LAYOUT_STEREO;
    const AVChannelLayout& layout = params_.mono ? mono : stereo;
    if (av_channel_layout_copy(&aenc_->ch_layout, &layout) < 0) return false;
    aenc_->time_base = {1, 44100};
    if (avcodec_open2(aenc_, codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(ast_->codecpar, aenc_) < 0) return false;
    ast_->time_base = aenc_->time_base;
    aframe_ = av_frame_alloc();
    if (!aframe_) return false;
    aframe_->format = AV_SAMPLE_FMT_S16;
    aframe_->sample_rate = 44100;
    // The encoder sets frame_size when it is opened, so the frame can only be sized after
    // avcodec_open2.
    aframe_->nb_samples = aenc_->frame_size;
    if (av_channel_layout_copy(&aframe_->ch_layout, &layout) < 0) return false;
    return av_frame_get_buffer(aframe_, 0) >= 0;
  }

  bool EncodeVideo(int k) {
    if (params_.draw) {
      params_.draw(k, bgr_.data(), bgr_stride_);
    } else {
      uint32_t c = params_.colours.empty() ? 0 : params_.colours[std::min<size_t>(size_t(k), params_.colours.size() - 1)];
      for (size_t i = 0; i + 2 < bgr_.size(); i += 3) {
        bgr_[i] = uint8_t(c);
        bgr_[i + 1] = uint8_t(c >> 8);
        bgr_[i + 2] = uint8_t(c >> 16);
      }
    }
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a fresh one in that case, so the conversion below cannot alter it.
    if (av_frame_make_writable(vframe_) < 0) return false;
    const uint8_t* src[4] = {bgr_.data(), nullptr, nullptr, nullptr};
    int src_stride[4] = {bgr_stride_, 0, 0, 0};
    sws_scale(sws_, src, src_stride, 0, params_.height, vframe_->data, vframe_->linesize);
    vframe_->pts = k;
    return Drain(venc_, vst_, vframe_);
  }

  bool EncodeAudio(int64_t first, int64_t total) {
    if (av_frame_make_writable(aframe_) < 0) return false;
    auto* pcm = reinterpret_cast<int16_t*>(aframe_->data[0]);
    const double w = 2.0 * M_PI * params_.tone_hz / 44100.0;
    for (int i = 0; i < aenc_->frame_size; ++i) {
      // The phase comes from the sample's index in the whole track, so the tone runs on without a
      // click between frames. Samples from total on are silence.
      int64_t n = first + i;
      int16_t v = n < total ? int16_t(std::lround(std::sin(w * double(n)) * params_.tone_level * 32767.0)) : 0;
      if (params_.mono) {
        pcm[i] = v;
      } else {
        pcm[2 * i] = v;
        pcm[2 * i + 1] = v;
      }
    }
    // The time base is 1/44100 s, so the timestamp is simply the index of the first sample.
    aframe_->pts = first;
    return Drain(aenc_, ast_, aframe_);
  }

  // Sends frame (null flushes) and writes every packet the encoder has ready.
  bool Drain(AVCodecContext* enc, AVStream* st, AVFrame* frame) {
    if (avcodec_send_frame(enc, frame) < 0) return false;
    for (;;) {
      int r = avcodec_receive_packet(enc, pkt_);
      // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both end the
      // loop successfully.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // The muxer may choose its own stream time base when the header is written, so timestamps
      // are converted from the encoder's units here.
      av_packet_rescale_ts(pkt_, enc->time_base, st->time_base);
      pkt_->stream_index = st->index;
      // This call takes over the packet's data and leaves pkt_ blank, ready for the next receive.
      if (av_interleaved_write_frame(oc_, pkt_) < 0) return false;
    }
  }

  MovieParams params_;
  Sink sink_;
  AVFormatContext* oc_ = nullptr;
  AVCodecContext* venc_ = nullptr;
  AVCodecContext* aenc_ = nullptr;
  AVStream* vst_ = nullptr;
  AVStream* ast_ = nullptr;
  AVFrame* vframe_ = nullptr;
  AVFrame* aframe_ = nullptr;
  AVPacket* pkt_ = nullptr;
  SwsContext* sws_ = nullptr;
  std::vector<uint8_t> bgr_;
  int bgr_stride_ = 0;
};

}  // namespace

// The log level set here is global to libav and stays in force after the call.
std::vector<uint8_t> BuildMpegMovie(const MovieParams& params) {
  // The muxer's advice on buffer sizes for disc formats is noise here.
  av_log_set_level(AV_LOG_ERROR);
  std::vector<uint8_t> out;
  Muxer m;
  if (!m.Run(params, out)) out.clear();
  return out;
}

// Nothing is written when the build fails, so a file already at that path is left as it was.
bool WriteMpegMovie(const std::string& program_path, const MovieParams& params) {
  std::vector<uint8_t> bytes = BuildMpegMovie(params);
  return !bytes.empty() && platform::write_whole_file(program_path, bytes.data(), bytes.size());
}

}  // namespace tools
