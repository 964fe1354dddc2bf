// scnasm: assembles scenario source text into a scenario archive, or turns an archive back
// into source text.
//   scnasm SOURCE.txt ARCHIVE       assemble
//   scnasm -d ARCHIVE [SOURCE.txt]  disassemble (to standard output without SOURCE.txt)
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tools/scnasm/scn_asm.h"

namespace {
// Hands back the exit status 2 for main to return; failures while reading, converting or writing
// give 1.
int usage() {
  std::fprintf(stderr, "usage: scnasm SOURCE.txt ARCHIVE\n       scnasm -d ARCHIVE [SOURCE.txt]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // Both forms need at least two arguments, so argv[1] and argv[2] can be read from here on.
  if (argc < 3) return usage();
  std::string first = argv[1];
  std::vector<uint8_t> in;
  if (first == "-d") {
    if (argc > 4) return usage();
    if (!platform::read_whole_file(argv[2], in)) {
      std::fprintf(stderr, "scnasm: cannot read %s\n", argv[2]);
      return 1;
    }
    // The archive is read and turned into text completely before the output file is touched, so an
    // unreadable archive leaves an existing source file as it was.
    tools::ScenarioSource source;
    std::string error;
    if (!tools::ReadScenarioArchive(in, source, error)) {
      std::fprintf(stderr, "scnasm: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    std::string text = tools::DisassembleScenario(source);
    if (argc == 4) {
      if (!platform::write_whole_file(argv[3], text.data(), text.size())) {
        std::fprintf(stderr, "scnasm: cannot write %s\n", argv[3]);
        return 1;
      }
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return 0;
  }
  if (argc != 3) return usage();
  if (!platform::read_whole_file(argv[1], in)) {
    std::fprintf(stderr, "scnasm: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> archive;
  std::string error;
  // The assembler gets a view of the bytes in place, without a copy, so in has to stay unchanged
  // during the call. Its errors carry the source line number.
  if (!tools::AssembleScenarioArchive(std::string_view(reinterpret_cast<const char*>(in.data()), in.size()), archive,
                                      error)) {
    std::fprintf(stderr, "scnasm: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Reached only after the whole source has assembled, so a mistake in the text does not overwrite
  // an earlier archive.
  if (!platform::write_whole_file(argv[2], archive.data(), archive.size())) {
    std::fprintf(stderr, "scnasm: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
