/*
 * Runs the libvorbis pipeline from samples to Ogg pages in one function. Three header packets come
 * first, then blocks of samples are analysed, turned into packets by the bitrate manager and
 * gathered into pages that put_page appends to the result. The loop ends at the page marked
 * end-of-stream or after a final flush.
 */
#include "tools/formats/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace tools {

std::vector<uint8_t> encode_ogg_vorbis(const std::vector<int16_t>& samples, int channels, int rate, float quality,
                                       int serial) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (channels < 1 || vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_page og;
  auto put_page = [&] {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet id, comment, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &id, &comment, &codebooks);
  ogg_stream_packetin(&os, &id);
  ogg_stream_packetin(&os, &comment);
  // Flushing after the headers makes the sound begin on a new page, as Vorbis in Ogg requires.
  ogg_stream_packetin(&os, &codebooks);
  while (ogg_stream_flush(&os, &og)) put_page();

  // An incomplete last frame is dropped: 7 samples in 2 channels give 3 frames.
  const size_t frames = samples.size() / size_t(channels);
  size_t pos = 0;
  bool ended = false, eos = false;
  while (!eos) {
    if (pos < frames) {
      const size_t n = std::min<size_t>(1024, frames - pos);
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = samples[(pos + i) * channels + c] / 32768.f;
      vorbis_analysis_wrote(&vd, int(n));
      pos += n;
    } else if (!ended) {
      // A count of zero tells the analysis that the input is over, so that it marks the last
      // packet.
      vorbis_analysis_wrote(&vd, 0);
      ended = true;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          put_page();
          eos = eos || ogg_page_eos(&og);
        }
      }
    }
    if (ended && !eos) {
      while (ogg_stream_flush(&os, &og)) put_page();
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  // Cleared last, because the analysis state refers to it.
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace tools
