// Opening sounds inside files: recognition, RIFF walking, the byte ranges the decoders see,
// and the formats the buffers take.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/le.h"
#include "sound/sound_errors.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;
using tools::WaveFormat;
using tools::WaveWriter;
using tools::pcm_wave;

namespace {

// Builds small wave and Ogg files in a temporary directory, opens them on a rig's channel and
// checks the result code, kind, buffer format and length that Open leaves behind. Tests that judge
// the audio go on through play_sound and RunToEnd, then compare the bytes from Played with the
// source pattern or with a separate decode of the same bytes. Several sounds are placed between
// foreign bytes, so a wrong offset or length shows up as wrong audio rather than passing
// unnoticed.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(SoundSource, OpenResultsTable) {
  const Bytes pcm = pattern_pcm(100, 2, 16, 1);
  WaveFormat mp3;
  mp3.tag = 0x55;
  WaveFormat big_format;
  // The format chunk is 16 fixed bytes plus extra, so 259 extra bytes make 275, which is refused,
  // and the 258 below make 274, the largest size the table shows as accepted.
  big_format.extra.assign(275 - 16, 0);
  WaveFormat largest_format;
  largest_format.extra.assign(274 - 16, 0);
  Bytes short_fmt = WaveWriter().Chunk("fmt ", Bytes(14, 0)).Data(pcm).Build();
  // Only the size field is changed to 200, not the bytes written, so the chunk claims to run past
  // the end of the RIFF chunk around it.
  Bytes fmt_past_end = WaveWriter().Format(WaveFormat{}).LastChunkSize(200).Build();
  // The first four bytes pass for Ogg, so recognition succeeds and the failure comes from the
  // decoder instead. It stays out of the table because its exact code belongs to libvorbisfile.
  Bytes not_ogg = cat({text("OggS"), Bytes(200, 0x11)});

  struct Case {
    const char* name;
    Bytes file;
    int offset;
    int expected;
    // Compared only when the open succeeds; the 0 in the failing rows is a filler.
    int kind;
  } cases[] = {
      {"three bytes", text("RIF"), 0, kErrBadStructure, 0},
      {"bare RIFF", text("RIFF"), 0, kErrBadStructure, 0},
      {"neither RIFF nor Ogg", text("XXXX and more"), 0, kErrBadFormat, 0},
      {"offset past the end", pcm_wave(44100, 2, 16, pcm), 5000, kErrBadStructure, 0},
      {"three bytes left at the offset", cat({Bytes(10, 1), text("RIF")}), 10, kErrBadStructure, 0},
      {"form is not WAVE", cat({text("RIFF"), Bytes{4, 0, 0, 0}, text("AVI ")}), 0, kErrBadStructure, 0},
      {"no format chunk", WaveWriter().Data(pcm).Build(), 0, kErrBadStructure, 0},
      {"no data chunk", WaveWriter().Format(WaveFormat{}).Build(), 0, kErrBadStructure, 0},
      {"data before format", WaveWriter().Data(pcm).Format(WaveFormat{}).Build(), 0, kErrBadStructure, 0},
      {"format chunk of 14 bytes", short_fmt, 0, kErrBadStructure, 0},
      {"format chunk of 275 bytes", WaveWriter().Format(big_format).Data(pcm).Build(), 0, kErrBadStructure, 0},
      {"format chunk past the RIFF end", fmt_past_end, 0, kErrBadStructure, 0},
      {"unknown format tag", WaveWriter().Format(mp3).Data(pcm).Build(), 0, kErrBadFormat, 0},
      {"format chunk of 274 bytes", WaveWriter().Format(largest_format).Data(pcm).Build(), 0, 0, kKindPcm},
      {"plain PCM", pcm_wave(44100, 2, 16, pcm), 0, 0, kKindPcm},
      {"IMA ADPCM", sndfile_wave(SF_FORMAT_IMA_ADPCM, sine(2000, 2, 44100, 440), 2, 44100), 0, 0, kKindCompressed},
      {"Ogg Vorbis", encode_ogg(sine(4000, 2, 44100, 440), 2, 44100), 0, 0, kKindOgg},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("s.bin", c.file);
    // A new rig for each row keeps an earlier successful open from influencing the next result.
    Rig rig;
    EXPECT_EQ(rig.channel.Open(dir.File("s.bin"), c.offset, 0), c.expected);
    EXPECT_EQ(rig.channel.Opened, c.expected == 0);
    if (c.expected == 0) {
      EXPECT_EQ(rig.channel.Kind, c.kind);
    }
  }

  Rig rig;
  EXPECT_EQ(rig.channel.Open(dir.File("missing.wav"), 0, 0), kErrCannotOpen);
  dir.Write("not-ogg.bin", not_ogg);
  const int r = rig.channel.Open(dir.File("not-ogg.bin"), 0, 0);
  EXPECT_LT(r, 0);
  // The range stands in for an exact value: libvorbisfile's errors are small negative numbers,
  // such as -132 for a stream that is not Vorbis.
  EXPECT_GT(r, -200) << "libvorbisfile's own code is passed on";
  EXPECT_FALSE(rig.channel.Opened);
}

TEST(SoundSource, RiffDataIsExactlyTheDataChunk) {
  const Bytes data = pattern_pcm(1001, 1, 8, 2);  // odd size: a pad byte follows
  const Bytes neighbour = pattern_pcm(500, 1, 8, 3);
  WaveFormat mono8;
  // Mono, 8 bits and 22050 Hz all differ from the 44100 Hz 16-bit stereo of a fresh channel, so
  // the format checks below can pass only if the chunk was read.
  mono8.channels = 1;
  mono8.bits = 8;
  mono8.rate = 22050;
  struct Case {
    const char* name;
    Bytes wave;
    // The expected DataBytes. In the short RIFF row the size counts 4 bytes for the form, 8 + 16
    // for the format chunk, 8 for the data header and 100 of data, 136 in all, so 100 bytes remain
    // playable. In the last row the file ends after the pad byte, so 1001 + 1 = 1002.
    size_t data_bytes;
  } cases[] = {
      {"LIST chunks and pad bytes",
       WaveWriter().Chunk("LIST", Bytes(7, 'x')).Format(mono8).Chunk("junk", Bytes(3, 'y')).Data(data)
           .Chunk("LIST", Bytes(9, 'z')).Build(),
       data.size()},
      // The RIFF chunk ends 100 bytes into the data: the rest belongs to the next sound.
      {"RIFF size shorter than the data", WaveWriter().Format(mono8).Data(data).RiffSize(4 + 8 + 16 + 8 + 100).Build(),
       100},
      // The data chunk claims more than the file holds.
      {"data past the end of the file", WaveWriter().Format(mono8).Data(data).LastChunkSize(100000).Build(),
       data.size() + 1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The neighbour is itself plausible 8-bit audio: reading past the wave's end would add audible
    // bytes that the final comparison rejects.
    Bytes file = cat({c.wave, neighbour});
    // The archive ends after the neighbour unless the wave runs to the end itself.
    if (std::string(c.name) == "data past the end of the file") file = c.wave;
    dir.Write("a.arc", cat({Bytes(300, 0x55), file}));
    Rig rig;
    // The length passed in covers the neighbour as well, so it cannot be what stops the reader;
    // the limit has to come from the RIFF and data sizes.
    ASSERT_EQ(play_sound(rig.channel, dir.File("a.arc"), 300, int(file.size()), 1), 0);
    EXPECT_EQ(rig.channel.BufferFormat.rate, 22050u);
    EXPECT_EQ(rig.channel.BufferFormat.channels, 1);
    EXPECT_EQ(rig.channel.BufferFormat.bits, 8);
    EXPECT_EQ(size_t(rig.channel.DataBytes), c.data_bytes);
    rig.RunToEnd();
    Bytes expected = cat({data, Bytes{0}});  // the pad byte, when the file runs on
    // Cuts the 1002 bytes to the row's length: 1001 drops the pad byte, 100 keeps the start, and
    // 1002 keeps the pad byte as data.
    expected.resize(c.data_bytes);
    EXPECT_TRUE(audio_then_silence(rig.Played(), expected, 8));
  }
}

TEST(SoundSource, OggInsideAFileDecodesExactlyItsOwnRange) {
  const Bytes other = encode_ogg(sine(30000, 2, 44100, 300), 2, 44100, 7);
  const Bytes stream = encode_ogg(sine(50000, 2, 44100, 440), 2, 44100, 8);
  const Bytes after = encode_ogg(sine(30000, 2, 44100, 600), 2, 44100, 9);
  // Pages of other streams lie around it: a decoder that strayed out of its range would
  // find them (the tail of one stream before, a whole stream after).
  Bytes file(other.end() - 1000, other.end());
  file.insert(file.end(), stream.begin(), stream.end());
  file.insert(file.end(), after.begin(), after.end());
  TempDir dir;
  dir.Write("pack.vpk", file);

  // The reference is decoded from the stream alone, with no neighbours. The size check, 50000
  // frames of 4 bytes, makes sure it is complete before anything is compared with it.
  const Bytes expected = decode_ogg(stream);
  ASSERT_EQ(expected.size(), 50000u * 4);
  Rig rig;
  // The stream starts at 1000 because exactly that many bytes of the earlier stream were put
  // before it.
  ASSERT_EQ(play_sound(rig.channel, dir.File("pack.vpk"), 1000, int(stream.size()), 1), 0);
  EXPECT_EQ(rig.channel.Kind, kKindOgg);
  EXPECT_EQ(rig.channel.DataBytes, int(expected.size()));
  EXPECT_EQ(rig.channel.BufferFormat, (PcmFormat{1, 2, 44100, 176400, 4, 16}));
  rig.RunToEnd();
  EXPECT_TRUE(audio_then_silence(rig.Played(), expected, 16));
}

TEST(SoundSource, OggFormatComesFromTheStream) {
  const Bytes stream = encode_ogg(sine(11025, 1, 22050, 440), 1, 22050);
  TempDir dir;
  dir.Write("m.ogg", stream);
  Rig rig;
  ASSERT_EQ(rig.channel.Open(dir.File("m.ogg"), 0, 0), 0);
  // Open alone settles the format, with no buffer or playback: mono 16-bit is 2 bytes a frame, so
  // 22050 frames a second give 44100 bytes a second.
  EXPECT_EQ(rig.channel.BufferFormat, (PcmFormat{1, 1, 22050, 44100, 2, 16}));
  EXPECT_EQ(rig.channel.DataBytes, 11025 * 2);
}

// Compressed waves decode through libsndfile to the buffer's format: where the rate and
// channels already match, exactly as libsndfile decodes them.
TEST(SoundSource, CompressedWavesConvertToTheBufferFormat) {
  struct Case {
    const char* name;
    int subformat;
    int channels;
    int rate;
  } cases[] = {
      {"MS ADPCM", SF_FORMAT_MS_ADPCM, 2, 44100}, {"IMA ADPCM", SF_FORMAT_IMA_ADPCM, 2, 44100},
      {"A-law", SF_FORMAT_ALAW, 2, 44100},        {"mu-law", SF_FORMAT_ULAW, 2, 44100},
      {"GSM 6.10", SF_FORMAT_GSM610, 1, 8000},    {"float", SF_FORMAT_FLOAT, 2, 44100},
      {"IMA ADPCM 22050 mono", SF_FORMAT_IMA_ADPCM, 1, 22050},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three quarters of a second at each rate, for example 33075 frames at 44100 Hz and 6000 at
    // 8000 Hz.
    const int frames = c.rate * 3 / 4;
    const Bytes wave = sndfile_wave(c.subformat, sine(frames, c.channels, c.rate, 500), c.channels, c.rate);
    ASSERT_FALSE(wave.empty());
    dir.Write("c.wav", wave);
    Rig rig;
    ASSERT_EQ(play_sound(rig.channel, dir.File("c.wav"), 0, 0, 1), 0);
    EXPECT_EQ(rig.channel.Kind, kKindCompressed);
    EXPECT_EQ(rig.channel.BufferFormat, PcmFormat{}) << "a fresh channel converts to 44100 Hz 16-bit stereo";
    rig.RunToEnd();
    const Bytes played = rig.Played();
    std::vector<int16_t> reference = sndfile_decode(wave);
    // Float goes to the length check although its rate and channels match, so only the integer
    // codecs are held to byte equality.
    if (c.rate == 44100 && c.channels == 2 && c.subformat != SF_FORMAT_FLOAT) {
      EXPECT_TRUE(audio_then_silence(played, to_bytes(reference), 16));
    } else {
      // Resampled or mapped: the length follows the rate, give or take the codec's last
      // block of padding.
      const double expected_frames = double(frames) * 44100 / c.rate;
      // Trailing zero bytes are taken as padding, which also removes a sound's own final zeros;
      // the one percent of slack below allows for that. The 6000 GSM frames should become 6000 *
      // 44100 / 8000 = 33075, so between 32745 and 35721 frames pass.
      size_t last = played.size();
      while (last > 0 && played[last - 1] == 0) --last;
      EXPECT_GE(double(last / 4), expected_frames * 0.99);
      EXPECT_LE(double(last / 4), expected_frames * 1.08);
    }
  }
}

TEST(SoundSource, CompressedWaveTakesTheChannelsLastPcmFormat) {
  TempDir dir;
  dir.Write("p.wav", pcm_wave(22050, 1, 16, pattern_pcm(2205, 1, 16, 4)));
  const std::vector<int16_t> samples = sine(22050, 1, 22050, 300);
  const Bytes adpcm = sndfile_wave(SF_FORMAT_IMA_ADPCM, samples, 1, 22050);
  dir.Write("c.wav", adpcm);
  Rig rig;
  // This sound has to come first: it leaves mono 22050 Hz as the channel's format, where a fresh
  // channel would convert the ADPCM wave to 44100 Hz stereo.
  ASSERT_EQ(play_sound(rig.channel, dir.File("p.wav"), 0, 0, 1), 0);
  rig.RunToEnd();
  ASSERT_EQ(play_sound(rig.channel, dir.File("c.wav"), 0, 0, 1), 0);
  EXPECT_EQ(rig.channel.BufferFormat, (PcmFormat{1, 1, 22050, 44100, 2, 16}));
  rig.RunToEnd();
  // With rate and channels equal on both sides nothing is resampled, so the bytes can be compared
  // exactly. The expected audio is the second sound alone.
  EXPECT_TRUE(audio_then_silence(rig.Played(), to_bytes(sndfile_decode(adpcm)), 16));
}

TEST(SoundSource, Pcm8BitKeepsItsFormatAndPadsWithItsSilence) {
  TempDir dir;
  const Bytes data = pattern_pcm(8820, 1, 8, 5);  // 0.4 seconds
  dir.Write("e.wav", pcm_wave(22050, 1, 8, data));
  Rig rig;
  // Played twice it streams: the padding after the data is 0x80, not 0.
  ASSERT_EQ(play_sound(rig.channel, dir.File("e.wav"), 0, 0, 2), 0);
  EXPECT_EQ(rig.channel.BufferFormat, (PcmFormat{1, 1, 22050, 22050, 1, 8}));
  EXPECT_TRUE(rig.channel.Streaming);
  rig.RunToEnd();
  const Bytes played = rig.Played();
  EXPECT_TRUE(audio_then_silence(played, cat({data, data}), 8));
  // Proves that padding was played at all; without it the silence check above would have nothing
  // to judge. Two passes last 0.8 seconds, 17640 bytes.
  EXPECT_GT(played.size(), data.size() * 2);
}
