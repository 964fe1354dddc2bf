// Writes the seed corpus of each fuzz target into <dir>/<target>/.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tools/arc_writer.h"
#include "tools/bal_writer.h"
#include "tools/scn_asm.h"
#include "tools/movie_writer.h"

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

Seeds scn_dispatch_seeds() {
  const char* sources[] = {
      "file \"s\"\nmsg 1\ntext \"a/p\"\npage\nflag + 3\nreg + 2 1\ngoto \"x\"\nlabel \"x\"\ncall \"@g:abc\"\nreturn\n",
      "file \"s\"\n.if flag + 3\nevent 1\n.else\nevent 2\n.endif\n.if reg 2 >= 1\nwait 3\n.endif\nreturn\n",
      "file \"s\"\nnoterminator\nlabel \"l\"\nbytes 09 09 41\n",
  };
  Seeds s;
  for (const char* src : sources) {
    tools::ScenarioSource out;
    std::string error;
    if (tools::AssembleScenario(src, out, error)) s.push_back(out.files[0].bytes);
  }
  return s;
}

Seeds movie_stream_seeds() {
  Seeds s;
  tools::MovieSpec spec;
  spec.width = 32;
  spec.height = 32;
  spec.frames = 4;
  spec.gop = 2;
  spec.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  s.push_back(tools::BuildMpegMovie(spec));
  spec.elementary = true;
  s.push_back(tools::BuildMpegMovie(spec));
  spec.elementary = false;
  spec.frames = 0;
  spec.seconds = 0.1;
  s.push_back(tools::BuildMpegMovie(spec));
  return s;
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
  write_seeds(root, "scn_dispatch_fuzz", scn_dispatch_seeds());
  write_seeds(root, "movie_stream_fuzz", movie_stream_seeds());
  return 0;
}
