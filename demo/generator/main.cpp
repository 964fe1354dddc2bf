// demogen SOURCE_DIR OUT_DIR: makes the sample game's data directory from demo/.
#include <cstdio>
#include <string>

#include "demo/generator/demo_game.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: demogen SOURCE_DIR OUT_DIR\n");
    return 2;
  }
  std::string error;
  if (!demo::BuildDemoGame(argv[1], argv[2], error)) {
    std::fprintf(stderr, "demogen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
