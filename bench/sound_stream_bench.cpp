// Streaming one minute of Ogg Vorbis music through a sound channel (stream thread, refills
// of the two-second buffer, the decoder confined to its byte range), against libvorbisfile
// decoding the same stream alone. The channel plays on the fake device, which moves its
// cursor without recording; both figures are CPU time of the whole process, medians of at
// least five repetitions. Goal: the channel at most 1.2 times the bare decode.
#include <fcntl.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/chord_music.h"
#include "sound/testing/fake_audio_device.h"
#include "sound/sound_channel.h"
#include "sound/sound_context.h"

namespace {

constexpr int kSeconds = 60;

// The music lies at an offset inside a larger file, as in the music container.
const std::string& music_file() {
  static const std::string path = [] {
    std::string p = "/tmp/gkeso-sound-bench-" + std::to_string(getpid()) + ".wsm";
    std::vector<uint8_t> bytes(4096, 0);
    // One minute of the chords, the top note with a vibrato.
    std::vector<uint8_t> ogg = bench::chord_music_ogg(kSeconds, 0.01);
    bytes.insert(bytes.end(), ogg.begin(), ogg.end());
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::atexit([] { std::remove(music_file().c_str()); });
    return p;
  }();
  return path;
}

int music_length() {
  FILE* f = std::fopen(music_file().c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f) - 4096;
  std::fclose(f);
  return int(n);
}

struct Range {
  FILE* f;
  long start, length, pos;
};

size_t range_read(void* p, size_t size, size_t count, void* src) {
  auto* r = static_cast<Range*>(src);
  size_t want = std::min<size_t>(size * count, size_t(r->length - r->pos));
  size_t got = std::fread(p, 1, want, r->f);
  r->pos += long(got);
  return got / size;
}
int range_seek(void* src, ogg_int64_t off, int whence) {
  auto* r = static_cast<Range*>(src);
  long base = whence == SEEK_CUR ? r->pos : whence == SEEK_END ? r->length : 0;
  long p = base + long(off);
  if (p < 0) return -1;
  r->pos = p;
  return std::fseek(r->f, r->start + p, SEEK_SET);
}
long range_tell(void* src) { return static_cast<Range*>(src)->pos; }

void BM_BareDecode(benchmark::State& state) {
  const int length = music_length();
  std::vector<char> buf(32000);
  for (auto _ : state) {
    Range r{std::fopen(music_file().c_str(), "rb"), 4096, length, 0};
    std::fseek(r.f, 4096, SEEK_SET);
    OggVorbis_File vf;
    ov_callbacks cb{range_read, range_seek, nullptr, range_tell};
    ov_open_callbacks(&r, &vf, nullptr, 0, cb);
    long total = 0, n;
    int section;
    while ((n = ov_read(&vf, buf.data(), int(buf.size()), 0, 2, 1, &section)) > 0) total += n;
    ov_clear(&vf);
    std::fclose(r.f);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ChannelStream(benchmark::State& state) {
  const int length = music_length();
  sonaru::FakeAudioDevice device;
  device.RecordPlayed(false);
  sonaru::SoundContext owner;
  sonaru::SoundChannel channel;
  channel.Attach(&device, &owner);
  for (auto _ : state) {
    channel.Open(music_file(), 4096, length);
    channel.CreateBufferSeconds(nullptr, 2);
    channel.Play(1);
    device.AdvanceUntil([&] { return !channel.IsPlaying(); }, (kSeconds + 5) * 1000);
  }
}
BENCHMARK(BM_ChannelStream)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  const double bare = r.Cpu("BM_BareDecode"), channel = r.Cpu("BM_ChannelStream");
  std::printf("\nmedians of the repetitions (process CPU time)\n");
  if (bare > 0 && channel > 0) {
    bench::PrintFigure("bare decode of one minute", bare, " ms");
    bench::PrintFigure("channel streaming one minute", channel, " ms");
    bench::PrintGoal("channel streaming / bare decode", channel / bare, "x", true, 1.2);
  }
  benchmark::Shutdown();
  return 0;
}
