// Writes the seed corpus of each fuzz target into <dir>/<target>/.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/le.h"
#include "tests/fuzz/save_fuzz_game.h"
#include "tests/support/scenario_seeds.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/mbf_writer.h"
#include "tools/scnasm/scn_asm.h"
#include "tools/formats/movie_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/jpeg_writer.h"
#include "tools/formats/tx0_encoder.h"
#include "tools/formats/ogg_writer.h"
#include "tools/formats/tx0_movie_writer.h"
#include "tools/formats/wave_writer.h"
#include "tools/formats/wsm_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Seeds = std::vector<Bytes>;

// A seed that cannot be made fails the run: a target must never start without its corpus.
bool failed = false;

// Scenario sources are UTF-8 (the assembler writes their strings as CP932).
std::string source(std::u8string_view text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size()); }

using save_fuzz::raw_string;

Seeds arc_directory_seeds() {
  tools::ArcWriter w;
  w.Add("", "start", std::string("START"))
      .Add("data", "cursor.bal", std::string("CURSOR"))
      .Add("data", "dup", std::string("A"))
      .Add("data", "dup", std::string("B"))
      .Add("A:", "B", std::string("C"));
  Seeds s;
  s.push_back(w.Build());
  tools::ArcWriter empty;
  s.push_back(empty.Build());
  return s;
}

Seeds bal_seeds() {
  Seeds s;
  std::vector<uint8_t> palette(1024, 0x40);
  for (int version : {0, 2, 3, 4}) {
    tools::BalWriter w;
    tools::BalFrame show, jump;
    show.command = tools::kBalShowPattern;
    show.wait = 2;
    jump.command = tools::kBalJump;
    w.AnmVersion(version).Db0Version(version == 0 ? 0 : 1);
    w.Pattern("Pattern", {{0, 0, 0, 0}, {1, 4, 2, 0}}).Animation("クリック", {show, jump});
    tools::BalBitmap opaque = tools::BalBitmap::Indexed(5, 3, std::vector<uint8_t>(15, 2), palette);
    opaque.flags = 0x30;
    w.Bitmap(opaque).Bitmap(tools::BalBitmap::Alpha(2, 2, std::vector<uint8_t>(16, 0x80)));
    w.Bitmap(tools::BalBitmap::None());
    s.push_back(w.Build());
  }
  return s;
}

// The first file of each assembled source; a source that does not assemble fails the run.
Seeds first_files(std::initializer_list<std::string> sources) {
  Seeds s;
  for (const std::string& src : sources) {
    tools::ScenarioSource out;
    std::string error;
    if (!tools::AssembleScenario(src, out, error) || out.files.empty()) {
      std::fprintf(stderr, "fuzz_seeds: a scenario seed does not assemble: %s\n%s\n", error.c_str(), src.c_str());
      failed = true;
      continue;
    }
    s.push_back(out.files[0].bytes);
  }
  return s;
}

Bytes scenario_archive(const std::string& src) {
  Bytes archive;
  std::string error;
  if (!tools::AssembleScenarioArchive(src, archive, error)) {
    std::fprintf(stderr, "fuzz_seeds: a scenario archive does not assemble: %s\n%s\n", error.c_str(), src.c_str());
    failed = true;
  }
  return archive;
}

Seeds scn_dispatch_seeds() {
  const auto& s = testing_support::kDispatchSeedSources;
  return first_files({s[0], s[1], s[2]});
}

// Message text in the windows "main" and "novel" of the target's screen.
Seeds scn_text_seeds() {
  const auto& s = testing_support::kTextSeedSources;
  return first_files({s[0], s[1]});
}

Seeds movie_stream_seeds() {
  Seeds s;
  tools::MovieParams params;
  params.width = 32;
  params.height = 32;
  params.frames = 4;
  params.gop = 2;
  params.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  s.push_back(tools::BuildMpegMovie(params));
  params.elementary = true;
  s.push_back(tools::BuildMpegMovie(params));
  params.elementary = false;
  params.frames = 0;
  params.seconds = 0.1;
  s.push_back(tools::BuildMpegMovie(params));
  return s;
}

// Small pictures of every kind, with patterns that give the TX0 stream all its references.
std::vector<uint8_t> seed_pixels(size_t n, uint32_t salt) {
  std::vector<uint8_t> px(n);
  for (size_t i = 0; i < n; ++i) px[i] = uint8_t((i % 7 < 3 ? i / 9 : i * salt) + salt);
  return px;
}

Seeds image_load_seeds() {
  Seeds s;
  std::vector<uint8_t> set;
  for (int bits : {8, 16, 24, 32}) {
    tools::BitmapWriter w(9, 5, bits);
    w.Pixels() = seed_pixels(w.Pixels().size(), uint32_t(bits));
    w.Position(-3, 4);
    if (bits == 8) w.Palette(std::vector<uint8_t>(64, 0x40), 16);
    s.push_back(w.BuildBM());
    s.push_back(w.BuildBC());
    set.insert(set.end(), s[s.size() - 2].begin(), s[s.size() - 2].end());
    set.insert(set.end(), s.back().begin(), s.back().end());
  }
  s.push_back(set);
  const std::vector<uint8_t> rgb = seed_pixels(16 * 8 * 3, 5);
  s.push_back(tools::EncodeJpeg(rgb.data(), 16, 8));
  s.push_back(tools::EncodeJpeg(rgb.data(), 16, 8, {75, true, tools::JpegOptions::kColour}));
  return s;
}

Seeds tx0_seeds() {
  Seeds s;
  const int shapes[][2] = {{2400, 4}, {40, 12}, {12, 30}, {3, 20}, {1, 16}};
  for (const auto& shape : shapes) {
    const std::vector<uint8_t> px = seed_pixels(size_t(shape[0]) * size_t(shape[1]), uint32_t(shape[0]));
    s.push_back(tools::EncodeTX0(px, shape[0], shape[1]));
  }
  // Every opcode family by hand: literal, near, counted near, far, rows above.
  s.push_back({'T', 'X', '0', '4', 8, 0, 4, 0, 1, 2, 0xE5, 3, 4, 5, 6, 7, 8, 0x00, 0x07, 6, 0xC3, 9, 5,
               0x60, 0x63, 8, 0xA0, 0xA3, 7, 0x7C, 0x40});
  return s;
}

Seeds tx0_movie_seeds() {
  Seeds s;
  tools::Tx0MovieWriter two(16, 8);
  two.Colour(1, 200, 10, 10).Colour(2, 10, 200, 10).Solid(1, 2).Solid(2, 1);
  s.push_back(two.Build());
  // An odd width, transparent runs, and a frame that is no TX0 stream.
  tools::Tx0MovieWriter odd(13, 7);
  std::vector<uint8_t> px = seed_pixels(13 * 7, 3);
  for (size_t i = 0; i < px.size(); i += 5) px[i] = 255;
  odd.Frame(px, 1).Frame(seed_pixels(13 * 7, 11), 3).RawFrame({'T', 'X', '0', '4', 16, 0, 7, 0, 1, 2, 0x07}, 1);
  s.push_back(odd.Build());
  tools::Tx0MovieWriter many(4, 4);
  for (int k = 0; k < 256; ++k) many.Solid(uint8_t(k), k % 3);
  s.push_back(many.Build());
  return s;
}

// Message text as the scenario holds it (CP932 bytes), behind a byte of drawing switches.
Seeds layout_text_seeds() {
  const std::string texts[] = {
      "\x82\xa0/c\x82\xa2/p",                          // あ/cい/p
      "[L\x83\x41\x82\xa0]A B",                        // [Lアあ]A B
      "<12\x82\xa0\x83\x41>\x88\xa0",                 // <12あア>亜
      "<19\x82\xa0\x81\x40\x82\xa0>",                 // a group ended by another code
      "\x82\xa0\x82",                                    // a lead byte before the end
      "<12\x82\xa0",                                      // an unterminated group
  };
  Seeds s;
  for (uint8_t mode : {0x00, 0x0A, 0x1F, 0x47}) {
    for (const std::string& t : texts) {
      std::vector<uint8_t> seed{mode};
      seed.insert(seed.end(), t.begin(), t.end());
      s.push_back(seed);
    }
  }
  return s;
}

Seeds mbf_seeds() {
  Seeds s;
  for (uint32_t size_field : {0u, 0x480000u}) {
    tools::MbfWriter w;
    w.Base(tools::BitmapWriter(4, 3, 24).BuildBM(), "base");
    for (int i = 1; i <= 6; ++i) {
      tools::BitmapWriter b(i, 2, i % 2 ? 24 : 32);
      w.Add("u" + std::to_string(i), i % 3 ? b.BuildBM() : b.BuildBC());
    }
    w.Add("p", tools::BitmapWriter(3, 3, 8).BuildBM());
    s.push_back(w.SizeField(size_field).Build());
  }
  return s;
}

// A menu: a base, items with every image kind, two sliders and a part.
Seeds menu_seeds() {
  auto picture = [](int w, int h, int x, int y, int bits) {
    tools::BitmapWriter b(w, h, bits);
    b.Position(int16_t(x), int16_t(y));
    return b.BuildBM();
  };
  tools::MbfWriter w;
  w.Base(picture(160, 120, 0, 0, 24));
  const char* names[] = {"N_GO", "F_GO", "S_GO", "D_GO", "O_GO", "SV_BAR", "NV_BAR", "NH_VOL", "FH_VOL", "P_LOGO"};
  for (int i = 0; i < 10; ++i) w.Add(names[i], picture(8, 6, 12 * i, 10 * (i % 4), i % 2 ? 32 : 24));
  return {w.Build()};
}

// ----- The sound library's readers.

// A 16-bit sine, interleaved.
std::vector<int16_t> sine(int frames, int channels, int rate, double hz) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) samples.push_back(int16_t(12000 * std::sin(6.2831853 * hz * i / rate + c)));
  return samples;
}

Bytes pcm_of(const std::vector<int16_t>& samples) {
  Bytes out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) platform::wr_u16(out.data() + 2 * i, uint16_t(samples[i]));
  return out;
}

// Compressed waves whose blocks are made by hand: any block bytes decode. Mono, 22050 Hz,
// blocks of 256 bytes holding samples_per_block samples.
tools::WaveFormat adpcm_format(uint16_t tag, uint16_t samples_per_block, std::vector<uint8_t> extra) {
  tools::WaveFormat f;
  f.tag = tag;
  f.channels = 1;
  f.rate = 22050;
  f.bits = 4;
  f.block_align = 256;
  f.avg_bytes = 22050 * 256 / samples_per_block;
  f.extra = {uint8_t(extra.size() + 2), 0, uint8_t(samples_per_block), uint8_t(samples_per_block >> 8)};
  f.extra.insert(f.extra.end(), extra.begin(), extra.end());
  return f;
}

Bytes ima_adpcm_wave() {
  const tools::WaveFormat f = adpcm_format(0x11, 505, {});
  Bytes data = seed_pixels(4 * 256, 17);
  for (size_t b = 0; b < data.size(); b += 256) data[b + 2] = uint8_t(b / 256 * 9), data[b + 3] = 0;
  return tools::WaveWriter().Format(f).Chunk("fact", {0xE4, 0x07, 0, 0}).Data(data).Build();
}

Bytes ms_adpcm_wave() {
  const int16_t coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  std::vector<uint8_t> pairs = {7, 0};
  for (const auto& pair : coefficients)
    for (int16_t v : pair) pairs.push_back(uint8_t(v)), pairs.push_back(uint8_t(uint16_t(v) >> 8));
  const tools::WaveFormat f = adpcm_format(2, 500, pairs);
  Bytes data = seed_pixels(3 * 256, 23);
  for (size_t b = 0; b < data.size(); b += 256) data[b] = uint8_t(b / 256), data[b + 1] = 16, data[b + 2] = 0;
  return tools::WaveWriter().Format(f).Data(data).Build();
}

Bytes ogg_sound(int frames, int channels) {
  return tools::encode_ogg_vorbis(sine(frames, channels, 22050, 440), channels, 22050, 0.1f);
}

// A control byte (repeat count in its low bits; bit 7: the length is given) before the sound.
Seeds sound_source_seeds() {
  const Bytes pcm16 = tools::pcm_wave(22050, 2, 16, pcm_of(sine(3000, 2, 22050, 330)));
  Bytes pcm8 = tools::pcm_wave(11025, 1, 8, seed_pixels(2000, 5));
  tools::WaveFormat plain;
  plain.channels = 1;
  plain.rate = 8000;
  const Bytes chunks = tools::WaveWriter()
                           .Chunk("LIST", {'I', 'N', 'F', 'O', 1})
                           .Format(plain)
                           .Chunk("junk", {1, 2, 3})
                           .Data(pcm_of(sine(800, 1, 8000, 200)))
                           .Build();
  const struct {
    uint8_t control;
    Bytes sound;
  } parts[] = {
      {0x01, pcm16}, {0x82, pcm16}, {0x01, pcm8}, {0x03, chunks}, {0x01, ima_adpcm_wave()},
      {0x82, ms_adpcm_wave()}, {0x01, ogg_sound(4000, 2)}, {0x82, ogg_sound(1500, 1)},
  };
  Seeds s;
  for (const auto& p : parts) {
    Bytes seed{p.control};
    seed.insert(seed.end(), p.sound.begin(), p.sound.end());
    s.push_back(seed);
  }
  return s;
}

Seeds wsm_seeds() {
  Seeds s;
  {
    tools::WsmWriter w;
    const int wave = w.AddSound(tools::pcm_wave(22050, 2, 16, pcm_of(sine(2500, 2, 22050, 220))));
    const int wave2 = w.AddSound(tools::pcm_wave(22050, 2, 16, pcm_of(sine(1200, 2, 22050, 660))));
    w.AddTrack("intro", "Intro", {{wave, 1}, {wave2, 2}});
    w.AddTrack("loop", "Loop", {{wave2, 99}});
    w.AddTrack("empty", "Nothing", {});
    s.push_back(w.Build());
  }
  {
    tools::WsmWriter w;
    const int a = w.AddSound(ogg_sound(3000, 2));
    const int b = w.AddSound(ogg_sound(2000, 2));
    w.AddTrack("ogg", "Ogg", {{a, 2}, {b, 1}});
    w.AddTrack("adpcm", "ADPCM", {{w.AddSound(ima_adpcm_wave()), 1}});
    s.push_back(w.Build());
  }
  return s;
}

// ----- Paths.

Seeds path_seeds() {
  const std::string paths[] = {
      "voice\\a.ogg", "Voice/A.OGG", "DATA\\\x95\x5C\x8E\xA6\\mainwin.BMP", "saves\\KESO_zizid1.Sav",
      "..\\x", "a/../b", "\x81/..", "C:\\x", "\x95\x5C..", "\x85\\..\\y",
  };
  Seeds s;
  for (const std::string& p : paths) s.emplace_back(p.begin(), p.end());
  return s;
}

// ----- The scenario player over its three archives.

Bytes picture(int w, int h, int bits, uint32_t salt, bool compressed = false, int x = 0, int y = 0) {
  tools::BitmapWriter b(w, h, bits);
  b.Pixels() = seed_pixels(b.Pixels().size(), salt);
  b.Position(int16_t(x), int16_t(y));
  if (bits == 8) {
    Bytes palette(1024);
    for (int i = 0; i < 256; ++i) palette[4 * size_t(i)] = palette[4 * size_t(i) + 1] = palette[4 * size_t(i) + 2] = uint8_t(i);
    b.Palette(palette, 256);
  }
  return compressed ? b.BuildBC() : b.BuildBM();
}

Bytes image_pack() {
  tools::ArcWriter w;
  w.Add("BG", "A", picture(64, 48, 24, 3));
  w.Add("CG", "C", picture(20, 10, 32, 7, true, 30, 20));
  const Bytes rgb = seed_pixels(16 * 8 * 3, 9);
  w.Add("EV", "J", tools::EncodeJpeg(rgb.data(), 16, 8));
  w.Add("EF", "RULE", picture(80, 60, 8, 11));
  return w.Build();
}

Bytes sprite_file(const char* animation_a, const char* animation_b) {
  Bytes palette(1024, 0);
  palette[4 * 1 + 2] = 200;
  tools::BalWriter w;
  w.Bitmap(tools::BalBitmap::Indexed(4, 4, Bytes(16, 1), palette));
  w.Bitmap(tools::BalBitmap::Alpha(3, 3, Bytes(9, 0x90)));
  tools::BalFrame show, pattern, jump;
  show.command = tools::kBalShowCell;
  show.wait = 3;
  pattern.command = tools::kBalShowPattern;
  pattern.wait = 2;
  jump.command = tools::kBalJump;
  w.Pattern("Pat", {{0, 0, 0, 0}, {1, 4, 2, 0}});
  w.Animation(animation_a, {show, pattern}).Animation(animation_b, {show, jump});
  return w.Build();
}

Bytes image_set(std::initializer_list<const char*> names, bool base) {
  tools::MbfWriter w;
  if (base) w.Base(picture(40, 30, 24, 13), "base");
  int i = 0;
  for (const char* name : names) {
    ++i;
    w.Add(name, picture(8, 6, i % 2 ? 32 : 24, uint32_t(i), false, 6 * i, 4 * i));
  }
  return w.Build();
}

Bytes data_archive() {
  tools::ArcWriter w;
  w.Add("DATA", "MainWin.bmp", picture(120, 24, 32, 5));
  w.Add("data", "cursor.bal", sprite_file("クリック", "ページ送り"));
  w.Add("FACE", "face1.bmp", picture(24, 24, 24, 19));
  w.Add("PAnm", "anim.bal", sprite_file("Walk", "Jump"));
  w.Add("Data", "VscrBar.mbf", image_set({"N_UP", "N_DOWN", "NV_BAR", "SV_BAR"}, true));
  w.Add("", "menu.mbf", image_set({"N_GO", "F_GO", "D_NO", "NH_VOL", "P_LOGO"}, true));
  w.Add("", "set.mbf", image_set({"unit1", "unit2"}, false));
  tools::Tx0MovieWriter movie(16, 8);
  movie.Colour(1, 200, 10, 10).Colour(2, 10, 200, 10).Solid(1, 2).Solid(2, 1).Solid(255, 1);
  w.Add("MOV", "m", movie.Build());
  return w.Build();
}

Seeds scn_player_seeds() {
  const std::string event = raw_string("イベント"), novel = raw_string("ノベル");
  const std::string scenarios[] = {
      // Pictures, layers and transitions of every family, effects, the swap and the scroll.
      source(u8"file \"R_zizid\"\nlayer 0 0 0 \"BG\\\\A\"\nshow 0\nlayer 1 4 4 \"CG\\\\C\"\n"
             u8"layer 2 -3 2 \"EV\\\\J\"\nshow 25\nlayer 10 0 0 \"EF\\\\RULE\"\nshow 62\n"
             u8"layer 3 0 0 \"CG\\\\C\"\nshow 23\neffect 0\nshow 41\n.swaplayers\nwait 2\n"
             u8".scroll 10 -10 2 -2\nshow 17\neffect 6\nshow 38\nshow 5\n"),
      // Message windows: a framed one with a speaker, voices, links, ruby and both waits, the
      // frameless one, the corner wait.
      source(u8"file \"R_zizid\"\nlayer 0 0 0 \"BG\\\\A\"\nshow 0\nwindow ") + event +
          source(u8"\nspeaker \"なまえ\" \"face1\"\nmsg 1\nvoice 1 100 16\n"
                 u8"text \"あいう[21アイ]あ/c\"\ntext \"<21あい>漢/p\"\npage\nmsg 2\n"
                 u8"voicefile 1 \"Voice\\\\a.ogg\"\ntext \"いう/p\"\npage\nwindow ") +
          novel + source(u8"\nmsg 3\ntext \"あいうあいう\"\npage\n.cornerwait\ntitle \"T\"\nwait 0\n"),
      // Parts, animations, a movie, buttons and choices, menus, conditionals and calls.
      source(u8"file \"R_zizid\"\nlayer 0 0 0 \"BG\\\\A\"\nshow 0\n.partsload \"set.mbf\"\n"
             u8"parts anim start \"anim.Walk\"\nparts pattern \"anim.Pat\"\nparts unit draw \"set.unit1\"\n"
             u8".animwait\n.movie once \"MOV\\\\m\"\nbutton 10 10 \"b1\" \"x\" imageset \"set\"\n"
             u8"choice \"はい\" \"x\"\nregbutton 3 \"anim.Pat\" \"x\" \"r\"\n.menu \"menu.mbf\"\n"
             u8".choicewait\nlabel \"x\"\ncall \"@sub\"\n.if flag + 3\nevent 1\n.endif\n"
             u8"effect 3\nwait 3\nparts anim stop \"anim.Walk\"\nfile \"sub\"\nflag + 3\nreturn\n"),
  };
  const Bytes images = image_pack(), data = data_archive();
  Seeds s;
  for (const std::string& src : scenarios) {
    const Bytes scb = scenario_archive(src);
    Bytes seed(4);
    platform::wr_u32(seed.data(), uint32_t(scb.size()));
    seed.insert(seed.end(), scb.begin(), scb.end());
    seed.resize(seed.size() + 4);
    platform::wr_u32(seed.data() + seed.size() - 4, uint32_t(images.size()));
    seed.insert(seed.end(), images.begin(), images.end());
    seed.insert(seed.end(), data.begin(), data.end());
    s.push_back(seed);
  }
  return s;
}

void write_seeds(const std::string& root, const std::string& target, const Seeds& seeds) {
  std::string dir = root + "/" + target;
  ::mkdir(dir.c_str(), 0755);
  if (seeds.empty()) {
    std::fprintf(stderr, "fuzz_seeds: no seeds for %s\n", target.c_str());
    failed = true;
  }
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::string path = dir + "/seed" + std::to_string(i);
    if (!platform::write_whole_file(path, seeds[i].data(), seeds[i].size())) failed = true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <dir>\n");
    return 2;
  }
  std::string root = argv[1];
  ::mkdir(root.c_str(), 0755);
  write_seeds(root, "arc_directory_fuzz", arc_directory_seeds());
  write_seeds(root, "bal_fuzz", bal_seeds());
  write_seeds(root, "mbf_fuzz", mbf_seeds());
  write_seeds(root, "menu_fuzz", menu_seeds());
  write_seeds(root, "scn_dispatch_fuzz", scn_dispatch_seeds());
  write_seeds(root, "scn_text_fuzz", scn_text_seeds());
  write_seeds(root, "movie_stream_fuzz", movie_stream_seeds());
  write_seeds(root, "image_load_fuzz", image_load_seeds());
  write_seeds(root, "tx0_fuzz", tx0_seeds());
  write_seeds(root, "tx0_movie_fuzz", tx0_movie_seeds());
  write_seeds(root, "layout_text_fuzz", layout_text_seeds());
  write_seeds(root, "sound_source_fuzz", sound_source_seeds());
  write_seeds(root, "wsm_fuzz", wsm_seeds());
  write_seeds(root, "path_fuzz", path_seeds());
  write_seeds(root, "scn_player_fuzz", scn_player_seeds());
  write_seeds(root, "scn_save_fuzz", save_fuzz::seed_saves());
  return failed ? 1 : 0;
}
