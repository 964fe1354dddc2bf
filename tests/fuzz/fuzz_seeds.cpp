// Writes the seed corpus of each fuzz target into <dir>/<target>/.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/mbf_writer.h"
#include "tools/scnasm/scn_asm.h"
#include "tools/formats/movie_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/jpeg_writer.h"
#include "tools/formats/tx0_encoder.h"
#include "tools/formats/tx0_movie_writer.h"

namespace {

using Seeds = std::vector<std::vector<uint8_t>>;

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

// The first file of each assembled source.
template <size_t N>
Seeds first_files(const char* (&sources)[N]) {
  Seeds s;
  for (const char* src : sources) {
    tools::ScenarioSource out;
    std::string error;
    if (tools::AssembleScenario(src, out, error)) s.push_back(out.files[0].bytes);
  }
  return s;
}

Seeds scn_dispatch_seeds() {
  const char* sources[] = {
      "file \"s\"\nmsg 1\ntext \"a/p\"\npage\nflag + 3\nreg + 2 1\ngoto \"x\"\nlabel \"x\"\ncall \"@g:abc\"\nreturn\n",
      "file \"s\"\n.if flag + 3\nevent 1\n.else\nevent 2\n.endif\n.if reg 2 >= 1\nwait 3\n.endif\nreturn\n",
      "file \"s\"\nnoterminator\nlabel \"l\"\nbytes 09 09 41\n",
  };
  return first_files(sources);
}

Seeds scn_text_seeds() {
  const char* sources[] = {
      "file \"f\"\nwindow \"main\"\nmsg 1\ntext \"\x82\xa0[25\x82\xa9\x82\xc8]\x82\xa0\x82\xa0/c\"\n"
      "text \"a<21\x82\xa9>b\x82\xa0/p\"\npage\nmsg 2\ntext \"[L\x82\xa0]/n\"\nwait 0\n",
      "file \"f\"\nwindow \"novel\"\nmsg 1\ntext \"\x82\xa0/r\"\nwindow \"-main\"\nwindow \"\"\ntext \"[x1/\"\n",
  };
  return first_files(sources);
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

void write_seeds(const std::string& root, const std::string& target, const Seeds& seeds) {
  std::string dir = root + "/" + target;
  ::mkdir(dir.c_str(), 0755);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::string path = dir + "/seed" + std::to_string(i);
    platform::write_whole_file(path, seeds[i].data(), seeds[i].size());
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
  return 0;
}
