#pragma once
// The sample game: everything in its data directory made from demo/'s sources. The
// scenario is demo/scenario/*.txt in the scenario assembler's text form, with one addition:
// "{voice:NAME}" in a line stands for the length and offset of the voice NAME in the voice
// pack, so that a voice record reads "voice C {voice:NAME}". Pictures, menus, sprites,
// sounds and the opening movie are drawn and synthesised here.
//
// The directory holds the files under the names the shell looks for: "KESO_zizid.SCB" (the
// scenario archive), "KESO_zizid.ARC" (the data archive), "KESO_zizid.BMX" (the image pack),
// "KESO_zizid.VPK" (the voice pack), "KESO_zizid.WSM" (the music) and "relumo_op.mpg" (the
// opening movie).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo/generator/sounds.h"

namespace demo {

// File names of the data directory.
extern const char kScenarioArchive[], kDataArchive[], kImagePack[], kVoicePack[], kMusic[], kOpeningMovie[];

// Scenario sources with their voices filled in, assembled into the scenario archive. The
// sources are UTF-8 texts; error names the source and line that failed.
// Each source is its name (for messages) and its text.
bool AssembleDemoScenario(const std::vector<std::pair<std::string, std::string>>& sources, const VoicePack& voices,
                          std::vector<uint8_t>& archive, std::string& error);

// Builds the whole directory (created when missing) from the sources under source_dir
// (demo/). Native paths. False with an error.
bool BuildDemoGame(const std::string& source_dir, const std::string& out_dir, std::string& error);

}  // namespace demo
