// Playing through the device: whole-buffer and streaming mode, repeats, segments, pause,
// the end of a sound, and the failures of Play.
#include <gtest/gtest.h>

#include "platform/le.h"
#include "sound/sound_errors.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;

namespace {

// Plays sounds on a device whose clock the tests move by hand, and compares everything heard with
// the pattern or decode it should equal. The normal path is Open, then creating a buffer, then
// Play, after which Advance or RunToEnd lets time pass while the channel refills its buffer. Music
// adds a track record, whose segments point into one packed file and are played in turn. The
// failure tests break one step of that path at a time and check the code returned and that the
// channel is left idle.
constexpr int kRate = 44100;

// A track record with the given segments: {repeat, offset, length}.
struct Seg {
  int repeat;
  // Counted from the start of the file, not from the first sound.
  int offset;
  // The wave segments leave this 0 and rely on their RIFF sizes; the Ogg segment that follows
  // another gives its real length.
  int length;
};
// Writes the record field by field at its byte offsets, starting from zeros so that unused
// segments stay empty. A count of -1 stands for the number of segments listed; any count from 0 up
// is stored as given, which lets a test make the count disagree with the list, such as 1000 for
// two segments. The list has to fit the record's segment table.
WSMTrack make_track(std::initializer_list<Seg> segs, int count = -1) {
  WSMTrack t{};
  platform::wr_i32(t.bytes + kWsmTrackSegmentCount, count >= 0 ? count : int(segs.size()));
  int i = 0;
  for (const Seg& s : segs) {
    uint8_t* p = t.bytes + kWsmTrackSegments + size_t(i++) * kWsmSegmentBytes;
    platform::wr_i32(p + kWsmSegmentRepeat, s.repeat);
    platform::wr_i32(p + kWsmSegmentOffset, s.offset);
    platform::wr_i32(p + kWsmSegmentLength, s.length);
  }
  return t;
}

// Sounds laid one after another in one file, as in a music container.
struct Pack {
  Bytes file;
  // Runs parallel to length: entry i of both describes the i-th sound added.
  std::vector<int> offset;
  std::vector<int> length;
  void Add(const Bytes& sound) {
    // Taken before the bytes are appended, while the file's size is still the new sound's start.
    offset.push_back(int(file.size()));
    length.push_back(int(sound.size()));
    file.insert(file.end(), sound.begin(), sound.end());
  }
};

}  // namespace

TEST(SoundStream, ModeTable) {
  struct Case {
    const char* name;
    int frames;
    int repeat;
    bool streaming;
    int passes;  // passes heard before the end
    size_t silence_after;  // bytes of silence played after them
  } cases[] = {
      // A short sound played once sits whole in the buffer and ends where its data ends.
      {"one second once", kRate, 1, false, 1, 0},
      {"negative repeat counts as once", kRate / 4, -3, false, 1, 0},
      // As long as the buffer: it streams, plays in full and ends after its last half.
      {"exactly two seconds once", 2 * kRate, 1, true, 1, 0},
      {"three repeats without a gap", kRate * 3 / 10, 3, true, 3, size_t(kRate) * 4 - kRate * 9 / 10 * 4},
      {"no repeats is silence and ends at once", kRate * 3 / 10, 0, true, 0, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The frame count doubles as the pattern's seed, so rows of different length also differ in
    // content.
    const Bytes data = pattern_pcm(c.frames, 2, 16, c.frames);
    dir.Write("e.wav", tools::pcm_wave(kRate, 2, 16, data));
    Rig rig;
    ASSERT_EQ(play_sound(rig.channel, dir.File("e.wav"), 0, 0, c.repeat), 0);
    EXPECT_EQ(rig.channel.Streaming, c.streaming);
    // Holds even for the row with no repeats: that sound ends only once the device's time moves
    // on.
    EXPECT_TRUE(rig.channel.IsPlaying());
    rig.RunToEnd();
    EXPECT_FALSE(rig.channel.IsPlaying());
    const Bytes played = rig.Played();
    EXPECT_TRUE(audio_then_silence(played, times(data, c.passes), 16));
    // Fixes the exact amount played, which the silence check leaves open. Three passes of 13230
    // frames fill 158760 bytes, and the stream ends at the one-second half of the buffer, 176400
    // bytes, so 17640 bytes of silence follow.
    EXPECT_EQ(played.size(), data.size() * c.passes + c.silence_after);
  }
}

TEST(SoundStream, EndlessRepeatLoopsUntilStopped) {
  // Both values loop without end, so 99 is a threshold and not the single value that means
  // endless.
  for (int repeat : {99, 150}) {
    SCOPED_TRACE(repeat);
    TempDir dir;
    const Bytes data = pattern_pcm(kRate * 3 / 10, 2, 16, 9);
    dir.Write("e.wav", tools::pcm_wave(kRate, 2, 16, data));
    Rig rig;
    ASSERT_EQ(play_sound(rig.channel, dir.File("e.wav"), 0, 0, repeat), 0);
    // Time is moved by a fixed amount, since a sound that never ends gives RunToEnd nothing to
    // wait for.
    rig.device.Advance(5000);
    EXPECT_TRUE(rig.channel.IsPlaying());
    Bytes played = rig.Played();
    ASSERT_EQ(played.size(), size_t(5 * kRate * 4));
    // Seventeen passes of 0.3 seconds make 5.1 seconds, just more than the 5 played, so the
    // comparison never reads past the expected bytes.
    const Bytes expected = times(data, 17);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()));
    rig.channel.Stop();
    EXPECT_FALSE(rig.channel.IsPlaying());
    rig.device.Advance(100);
    EXPECT_EQ(rig.Played().size(), played.size()) << "nothing plays after the stop";
  }
}

TEST(SoundStream, OggRepeatsFromItsFirstSample) {
  TempDir dir;
  const Bytes stream = encode_ogg(sine(30000, 2, kRate, 440), 2, kRate);
  dir.Write("m.ogg", stream);
  Rig rig;
  // The second pass starts at frame 30000, inside the first one-second half of the buffer, so the
  // decoder has to rewind in the middle of a fill without leaving a gap.
  ASSERT_EQ(play_sound(rig.channel, dir.File("m.ogg"), 0, 0, 2), 0);
  rig.RunToEnd();
  EXPECT_TRUE(audio_then_silence(rig.Played(), times(decode_ogg(stream), 2), 16));
}

TEST(SoundStream, SegmentsPlayInTurnWithTheirRepeatCounts) {
  const Bytes a = pattern_pcm(kRate / 2, 2, 16, 1), b = pattern_pcm(kRate / 3, 2, 16, 2),
              c = pattern_pcm(kRate / 5, 2, 16, 3);
  Pack pack;
  pack.Add(Bytes(64, 7));  // other data first: offsets are absolute
  pack.Add(tools::pcm_wave(kRate, 2, 16, a));
  pack.Add(tools::pcm_wave(kRate, 2, 16, b));
  pack.Add(tools::pcm_wave(kRate, 2, 16, c));
  // A valid wave with a header and no data, used to see whether an endless segment that yields
  // nothing blocks the track.
  const Bytes empty = tools::pcm_wave(kRate, 2, 16, {});
  pack.Add(empty);
  pack.Add(tools::pcm_wave(22050, 1, 16, pattern_pcm(1000, 1, 16, 4)));  // another format
  TempDir dir;
  dir.Write("music.wsm", pack.file);
  // Entry 0 is the filler, so o[1] to o[3] are the sounds a, b and c, o[4] is the empty wave and
  // o[5] the one in another format.
  const auto& o = pack.offset;

  struct Case {
    const char* name;
    WSMTrack track;
    Bytes expected;
    // False only for the endless row, which is compared over 5 seconds. Its expected audio lasts
    // 0.5 + 15 / 3 = 5.5 seconds, enough to cover them.
    bool ends;
  } cases[] = {
      {"1, 2, 1 plays A B B C", make_track({{1, o[1], 0}, {2, o[2], 0}, {1, o[3], 0}}), cat({a, b, b, c}), true},
      {"the first count comes from Play", make_track({{2, o[1], 0}, {1, o[2], 0}}), cat({a, a, b}), true},
      {"segment count 0 plays the first only", make_track({{1, o[1], 0}, {1, o[2], 0}}, 0), a, true},
      {"a count above 8 is cut to 8", make_track({{1, o[1], 0}, {1, o[2], 0}}, 1000), cat({a, b}), true},
      {"a segment played 0 times is passed over", make_track({{1, o[1], 0}, {0, o[2], 0}, {1, o[3], 0}}),
       cat({a, c}), true},
      {"an endless empty segment moves on", make_track({{1, o[1], 0}, {99, o[4], 0}, {1, o[3], 0}}), cat({a, c}),
       true},
      {"a segment of another format ends the track", make_track({{1, o[1], 0}, {1, o[5], 0}, {1, o[3], 0}}), a,
       true},
      {"a segment outside the file ends the track", make_track({{1, o[1], 0}, {1, 1 << 30, 0}}), a, true},
      {"1, 99, 1 never reaches the third", make_track({{1, o[1], 0}, {99, o[2], 0}, {1, o[3], 0}}),
       cat({a, times(b, 15)}), false},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig rig;
    // The channel is given the address of the row's own record, which outlives the rig declared in
    // this loop.
    rig.channel.Track = &k.track;
    ASSERT_EQ(rig.channel.Open(dir.File("music.wsm"), o[1], 0), 0);
    ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
    // The first segment's repeat count is passed here, while the later counts are read from the
    // record as the track moves on.
    ASSERT_EQ(rig.channel.Play(k.track.SegmentRepeat(0)), 0);
    // One row plays just half a second once, which without a track would sit whole in the buffer.
    EXPECT_TRUE(rig.channel.Streaming) << "music always streams";
    if (k.ends) {
      rig.RunToEnd();
      EXPECT_FALSE(rig.channel.IsPlaying());
      EXPECT_TRUE(audio_then_silence(rig.Played(), k.expected, 16));
    } else {
      rig.device.Advance(5000);
      EXPECT_TRUE(rig.channel.IsPlaying());
      const Bytes played = rig.Played();
      ASSERT_LE(played.size(), k.expected.size());
      EXPECT_TRUE(std::equal(played.begin(), played.end(), k.expected.begin()));
    }
  }
}

TEST(SoundStream, OggSegmentsUseTheirOwnOffsetAndLength) {
  const Bytes a = encode_ogg(sine(20000, 2, kRate, 300), 2, kRate, 1);
  const Bytes b = encode_ogg(sine(15000, 2, kRate, 500), 2, kRate, 2);
  Pack pack;
  pack.Add(a);
  pack.Add(b);
  // Repeats the first stream behind the second, so a decoder that ran past the second segment's
  // length would find more valid Ogg pages and play them.
  pack.Add(a);
  TempDir dir;
  dir.Write("music.wsm", pack.file);
  // The first segment's length is left 0 because Open receives it directly; the second segment has
  // only this record to take its range from.
  WSMTrack track = make_track({{1, 0, 0}, {2, pack.offset[1], pack.length[1]}});
  Rig rig;
  rig.channel.Track = &track;
  ASSERT_EQ(rig.channel.Open(dir.File("music.wsm"), 0, pack.length[0]), 0);
  ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
  ASSERT_EQ(rig.channel.Play(1), 0);
  rig.RunToEnd();
  const Bytes db = decode_ogg(b);
  EXPECT_TRUE(audio_then_silence(rig.Played(), cat({decode_ogg(a), db, db}), 16));
}

// A pass that delivers nothing must end the sound, not spin refilling the buffer.
TEST(SoundStream, EmptySoundsEndEvenWhenEndless) {
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty PCM data", tools::pcm_wave(kRate, 2, 16, {})},
      {"empty Ogg stream", encode_ogg({}, 2, kRate)},
      {"empty compressed data", tools::WaveWriter()
                                    .Format(tools::WaveFormat{0x11, 2, kRate, 4, 2048, 0, {2, 0, 0xf9, 0x07}})
                                    .Data({})
                                    .Build()},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("s.bin", c.file);
    Rig rig;
    ASSERT_EQ(play_sound(rig.channel, dir.File("s.bin"), 0, 0, 99), 0);
    // RunToEnd gives back the time it took, so a value below the limit means the sound ended by
    // itself and was not cut off.
    EXPECT_LT(rig.RunToEnd(10000), 10000u);
    EXPECT_FALSE(rig.channel.IsPlaying());
    EXPECT_TRUE(audio_then_silence(rig.Played(), {}, 16));
  }
}

TEST(SoundStream, PauseAndResumeGoOnFromTheCursor) {
  TempDir dir;
  const Bytes data = pattern_pcm(3 * kRate, 2, 16, 11);
  // Three seconds exceed the two-second buffer, so the pause falls in a streamed sound with
  // refills still to come.
  dir.Write("m.wav", tools::pcm_wave(kRate, 2, 16, data));
  Rig rig;
  SoundChannel& ch = rig.channel;
  ASSERT_EQ(play_sound(ch, dir.File("m.wav"), 0, 0, 1), 0);
  rig.device.Advance(700);
  ch.Pause();
  rig.device.Advance(1500);
  EXPECT_TRUE(ch.IsPlaying());
  // 700 ms at 176400 bytes a second is 123480 bytes; the 1500 ms spent paused must add nothing,
  // though the channel still counts as playing.
  EXPECT_EQ(rig.Played().size(), size_t(700) * 176400 / 1000);
  ch.Resume();
  rig.RunToEnd();
  EXPECT_TRUE(audio_then_silence(rig.Played(), data, 16));
}

TEST(SoundStream, StopWhilePausedEndsTheThread) {
  TempDir dir;
  dir.Write("m.wav", tools::pcm_wave(kRate, 2, 16, pattern_pcm(3 * kRate, 2, 16, 12)));
  Rig rig;
  SoundChannel& ch = rig.channel;
  ASSERT_EQ(play_sound(ch, dir.File("m.wav"), 0, 0, 1), 0);
  rig.device.Advance(300);
  ch.Pause();
  rig.device.Advance(300);
  // The stream thread is still alive during a pause, so Stop has to bring it to an end and also
  // clear Paused, or the next sound would begin with a stale flag.
  ch.Stop();
  EXPECT_FALSE(ch.IsPlaying());
  EXPECT_FALSE(ch.Paused);
  EXPECT_FALSE(ch.StreamThread.joinable());
  ch.Stop();  // idle: nothing happens
  EXPECT_FALSE(ch.IsPlaying());
}

TEST(SoundStream, PlayFailures) {
  TempDir dir;
  dir.Write("e.wav", tools::pcm_wave(kRate, 2, 16, pattern_pcm(1000, 2, 16, 1)));
  const std::string file = dir.File("e.wav");
  {
    // Made without a rig, so no device is attached, and this is reported ahead of the missing
    // source and buffer.
    SoundChannel ch;
    EXPECT_EQ(ch.Play(1), kErrNoDevice);
    EXPECT_EQ(ch.CreateBuffer(nullptr, 100), kErrNoDevice);
  }
  {
    Rig rig;
    // A buffer can be made before any source is opened, which leaves the source as the only thing
    // Play lacks.
    ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
    EXPECT_EQ(rig.channel.Play(1), kErrNotInitialised) << "no source opened";
  }
  {
    Rig rig;
    ASSERT_EQ(rig.channel.Open(file, 0, 0), 0);
    EXPECT_EQ(rig.channel.Play(1), kErrNoBuffer);
    rig.device.RefuseBuffers(true);
    EXPECT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), kErrBufferRefused);
    // A refused buffer leaves the channel without one, so Play fails just as it did before the
    // attempt.
    EXPECT_EQ(rig.channel.Play(1), kErrNoBuffer);
  }
  {
    Rig rig;
    rig.device.NoNotify(true);
    // Even a sound short enough to sit whole in the buffer needs notifications, as that is how its
    // end is noticed.
    EXPECT_EQ(play_sound(rig.channel, file, 0, 0, 1), kErrNotifyFailed);
    EXPECT_FALSE(rig.channel.IsPlaying());
    EXPECT_FALSE(rig.channel.StreamThread.joinable()) << "no thread is left behind";
  }
  {
    Rig rig;
    ASSERT_EQ(rig.channel.Open(file, 0, 0), 0);
    ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
    // Set after the buffer exists, so that the first fill inside Play is what fails.
    rig.device.FailLocks(true);
    EXPECT_EQ(rig.channel.Play(1), kErrLockFailed);
    EXPECT_FALSE(rig.channel.IsPlaying());
  }
  {
    // A lost buffer is restored and filled.
    Rig rig;
    ASSERT_EQ(rig.channel.Open(file, 0, 0), 0);
    ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
    rig.device.LoseNextLock();
    ASSERT_EQ(rig.channel.Play(1), 0);
    rig.RunToEnd();
    // The whole pattern must be heard from its first sample, so restoring the buffer may not use
    // up any source data.
    EXPECT_TRUE(audio_then_silence(rig.Played(), pattern_pcm(1000, 2, 16, 1), 16));
  }
}

TEST(SoundStream, AReadFailureDuringPlaybackEndsTheSound) {
  TempDir dir;
  const Bytes data = pattern_pcm(3 * kRate, 2, 16, 13);
  dir.Write("e.wav", tools::pcm_wave(kRate, 2, 16, data));
  Rig rig;
  // Play succeeds here and the device's lock fails later, on the stream's side, so no return code
  // can report it and the channel's state is the only sign.
  ASSERT_EQ(play_sound(rig.channel, dir.File("e.wav"), 0, 0, 1), 0);
  rig.device.Advance(200);
  rig.device.FailLocks(true);  // the next refill cannot lock
  EXPECT_LT(rig.RunToEnd(5000), 5000u);
  EXPECT_FALSE(rig.channel.IsPlaying());
}

TEST(SoundStream, StaticSoundLoadsWholeAndPlaysFromWhereItStands) {
  TempDir dir;
  const Bytes data = pattern_pcm(kRate / 10, 2, 16, 14);
  dir.Write("s.wav", tools::pcm_wave(kRate, 2, 16, data));
  Rig rig;
  SoundChannel& ch = rig.channel;
  ASSERT_EQ(ch.Open(dir.File("s.wav"), 0, 0), 0);
  // Depends on Open having set both the format and PcmBytes; the buffer is made exactly as long as
  // the data, with no room for padding.
  ASSERT_EQ(ch.CreateBuffer(&ch.BufferFormat, ch.PcmBytes), 0);
  ASSERT_GE(ch.LoadWhole(), 0);
  EXPECT_EQ(ch.File, -1) << "the file is closed after loading";
  ASSERT_EQ(ch.PlayStatic(), 0);
  EXPECT_FALSE(ch.IsPlaying()) << "a static sound never counts as playing";
  EXPECT_FALSE(ch.StreamThread.joinable());
  rig.device.Advance(200);
  ASSERT_EQ(ch.PlayStatic(), 0);
  rig.device.Advance(200);
  // Each 200 ms step outlasts the 100 ms sound, so the first play is over before the second
  // begins. Exact equality shows that the sound started from its beginning again and that no
  // silence was added after either play.
  EXPECT_EQ(rig.Played(), times(data, 2));
}
