/*
 * Turns the scenario texts and the drawn and synthesised parts into the six files of the game's
 * data directory. BuildDemoGame makes the voice pack first, because the scenario texts need the
 * length and offset of their voices; the same pack is written out later, so those numbers stay
 * true. The scenario and the movie are finished before the first file is written, so a failure in
 * either touches no output file. Errors travel up as false with a text, to which
 * AssembleDemoScenario adds the name of the source.
 */
#include "demo/generator/demo_game.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "demo/generator/art.h"
#include "demo/generator/menus.h"
#include "demo/generator/sample_look.h"
#include "demo/generator/sprites.h"
#include "tools/formats/arc_writer.h"
#include "tools/scnasm/scn_asm.h"

namespace demo {

// The extern declarations in the header give these const arrays external linkage; defined without
// it they would be private to this file.
const char kScenarioArchive[] = "KESO_zizid.SCB";
const char kDataArchive[] = "KESO_zizid.ARC";
const char kImagePack[] = "KESO_zizid.BMX";
const char kVoicePack[] = "KESO_zizid.VPK";
const char kMusic[] = "KESO_zizid.WSM";
const char kOpeningMovie[] = "relumo_op.mpg";

namespace fs = std::filesystem;

namespace {

// "{voice:NAME}" becomes "LENGTH OFFSET".
bool fill_voices(std::string& text, const VoicePack& voices, std::string& error) {
  const std::string open = "{voice:";
  size_t pos = 0;
  while ((pos = text.find(open, pos)) != std::string::npos) {
    const size_t close = text.find('}', pos);
    if (close == std::string::npos) {
      error = "unclosed " + open;
      return false;
    }
    const std::string name = text.substr(pos + open.size(), close - pos - open.size());
    auto it = voices.voices.find(name);
    if (it == voices.voices.end()) {
      error = "no voice named " + name;
      return false;
    }
    // With length 5000 and offset 16, "voice C {voice:NAME}" becomes "voice C 5000 16".
    const std::string value = std::to_string(it->second.length) + " " + std::to_string(it->second.offset);
    text.replace(pos, close + 1 - pos, value);
    // Goes on behind the inserted numbers, so replaced text is not searched again.
    pos += value.size();
  }
  return true;
}

bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open ends up here too: the write then does nothing and good() stays false.
  if (out.good()) return true;
  error = "cannot write " + path.string();
  return false;
}

bool read_sources(const fs::path& dir, std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
  std::error_code ec;
  std::vector<fs::path> files;
  // With an error_code, a missing directory gives an empty loop and sets ec instead of throwing.
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  if (ec || files.empty()) {
    error = "no scenario sources in " + dir.string();
    return false;
  }
  // Directory order is unspecified. Sorting makes the archive repeatable and settles which source
  // comes first, which matters because AssembleDemoScenario takes its tables from that one.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    out.push_back({f.filename().string(), text.str()});
  }
  return true;
}

std::vector<uint8_t> image_pack() {
  tools::ArcWriter w;
  w.Add("BG", "street", street_picture().Jpeg());
  w.Add("BG", "night", night_picture().Jpeg());
  w.Add("EV", "ev01", event_picture(false).Jpeg());
  w.Add("EV", "ev01b", event_picture(true).Jpeg());
  // JPEG carries no alpha, so the standing picture goes in as a 32-bit record, together with its
  // position.
  w.Add("CH", "mina", standing_picture().Record32(true, kStandingX, kStandingY));
  w.Add("EFF", "rule", rule_picture().Record8(true));
  return w.Build();
}

std::vector<uint8_t> data_archive() {
  tools::ArcWriter w;
  // The shell's files, the message window and the scenario's menus.
  w.Add("DATA", "MainWin.bmp", window_picture().Record32(true));
  w.Add("DATA", "SysMenu.mbf", system_menu());
  w.Add("DATA", "WinMenu.mbf", window_menu());
  w.Add("DATA", "タイトルダイアログ.mbf", dialog_set("タイトルに戻りますか？"));
  w.Add("DATA", "終了ダイアログ.mbf", dialog_set("ゲームを終了しますか？"));
  w.Add("DATA", "コンフィグ.mbf", config_menu());
  w.Add("DATA", "VscrBar.mbf", scroll_bar());
  w.Add("DATA", "cursor.bal", cursor_sprites());
  w.Add("DATA", "鑑賞_menu.mbf", gallery_frame());
  w.Add("DATA", "CG_P1.mbf", cg_page());
  w.Add("DATA", "BGM鑑賞.mbf", music_frame());
  w.Add("DATA", "BGM選択.mbf", music_page());
  w.Add("DATA", "回想P1.mbf", scene_page());
  w.Add("DATA", "タイトル.mbf", title_menu());
  w.Add("DATA", "choice1.mbf", choice_set("左の坂道から"));
  w.Add("DATA", "choice2.mbf", choice_set("右の川沿いから"));
  // Image sets that the scenario registers itself by their bare names.
  w.Add("", "NAMES.mbf", name_plates());
  w.Add("", "ITEMS.mbf", items_set());
  w.Add("SE", "bell.wav", bell_effect());
  w.Add("FACE", "mina.bmp", face_picture().Record32(true, kFace.x, kFace.y));
  w.Add("DATA", "stars.tx0", star_movie());
  w.Add("PAnm", "sparkle.bal", sparkle_sprites());
  return w.Build();
}

}  // namespace

bool AssembleDemoScenario(const std::vector<std::pair<std::string, std::string>>& sources, const VoicePack& voices,
                          std::vector<uint8_t>& archive, std::string& error) {
  tools::ScenarioSource all;
  for (size_t i = 0; i < sources.size(); ++i) {
    // A copy, because fill_voices edits the text in place and the caller's sources are const.
    std::string text = sources[i].second;
    tools::ScenarioSource one;
    std::string why;
    if (!fill_voices(text, voices, why) || !tools::AssembleScenario(text, one, why)) {
      error = sources[i].first + ": " + why;
      return false;
    }
    // The flag and register tables come from the first source alone; those of later sources are
    // dropped, while the files of each source are appended in order.
    if (i == 0) {
      all.flag_table = one.flag_table;
      all.register_table = one.register_table;
    }
    all.files.insert(all.files.end(), one.files.begin(), one.files.end());
  }
  archive = tools::BuildScenarioArchive(all);
  return true;
}

bool BuildDemoGame(const std::string& source_dir, const std::string& out_dir, std::string& error) {
  const fs::path out(out_dir);
  std::error_code ec;
  fs::create_directories(out, ec);
  // create_directories returns false for a directory that already exists, so ec is what tells a
  // failure.
  if (ec) {
    error = "cannot create " + out_dir + ": " + ec.message();
    return false;
  }
  const VoicePack voices = voice_pack();
  std::vector<std::pair<std::string, std::string>> sources;
  std::vector<uint8_t> scenario;
  if (!read_sources(fs::path(source_dir) / "scenario", sources, error) ||
      !AssembleDemoScenario(sources, voices, scenario, error))
    return false;
  const std::vector<uint8_t> movie = opening_movie();
  if (movie.empty()) {
    error = "the movie encoders are missing";
    return false;
  }
  // The bytes of the two archives and the music are built when their turn comes, and the chain
  // stops at the first failed write; files written before it stay on disk.
  return write_file(out / kScenarioArchive, scenario, error) && write_file(out / kDataArchive, data_archive(), error) &&
         write_file(out / kImagePack, image_pack(), error) && write_file(out / kVoicePack, voices.bytes, error) &&
         write_file(out / kMusic, music_container(), error) && write_file(out / kOpeningMovie, movie, error);
}

}  // namespace demo
