// The sample game's data directory as the build leaves it: its files under the names the
// shell looks for, every entry the shell reads, the shell's menus with their items in the
// orders the shell counts on, and every resource that a record of the scenario names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/presentation/archive/arc_load.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/image/dib_unit.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/presentation/sprite/bal.h"
#include "platform/headless/manual_clock.h"
#include "platform/le.h"
#include "platform/movie_audio.h"
#include "platform/movie_stream.h"
#include "platform/presenter.h"
#include "platform/testing/fake_movie_audio.h"
#include "tools/scnasm/scn_asm.h"

namespace {

const std::string kDir = GK_DEMO_GAME_DIR;

std::string in_dir(const std::string& name) { return kDir + "/" + name; }

// A file that cannot be opened gives an empty vector rather than an error, so callers check the
// size or let the parser reject it.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The three archives, opened once with the engine's reader.
struct Archives {
  // Each reader remembers the entry it found last (Handle, Size), so lookups in one archive must
  // not be interleaved: finish with one entry before searching for the next.
  TArcLoad scb, arc, bmx;
  Archives() {
    scb.Open(in_dir("KESO_zizid.SCB"));
    arc.Open(in_dir("KESO_zizid.ARC"));
    bmx.Open(in_dir("KESO_zizid.BMX"));
  }
};

Archives& archives() {
  // Built on the first call and then shared by all the tests in the process, so a test must leave
  // no lookup open behind it.
  static Archives a;
  return a;
}

bool has(TArcLoad& archive, const std::string& request) {
  const bool found = archive.FindIndex(request) >= 0;
  // Closes after a miss as well as a hit; the same reader is searched again afterwards, so this
  // ends the lookup and not the use of the archive.
  archive.Close();
  return found;
}

// A menu loaded from a data-archive entry as the scenario player's menu loader does it.
std::unique_ptr<TMenuMan> load_menu(TDIBBox& box, const std::string& request) {
  // The lookup sets up the Path and Handle that Load is given, so nothing may search this shared
  // reader in between. A missing entry gives null, which the tests assert on before using the
  // menu. The menu is built on the box's address, so the tests declare the box first and it is
  // destroyed last.
  TArcLoad& arc = archives().arc;
  if (arc.FindIndex(request) < 0) return nullptr;
  auto menu = std::make_unique<TMenuMan>(&box);
  menu->Load(arc.Path, arc.Handle);
  arc.DetachHandle();
  return menu;
}

std::unique_ptr<TMBF> load_set(const std::string& request) {
  TArcLoad& arc = archives().arc;
  if (arc.FindIndex(request) < 0) return nullptr;
  auto set = std::make_unique<TMBF>();
  set->Load(arc.Path, arc.Handle);
  arc.DetachHandle();
  return set;
}

std::unique_ptr<TBal, void (*)(TBal*)> load_sprites(const std::string& request) {
  // A TBal is given up through Release rather than delete, hence the custom deleter. unique_ptr
  // does not run it on null, so the empty result for a missing entry is harmless.
  std::unique_ptr<TBal, void (*)(TBal*)> bal(nullptr, [](TBal* b) { b->Release(); });
  TArcLoad& arc = archives().arc;
  if (arc.FindIndex(request) < 0) return bal;
  bal.reset(new TBal);
  bal->LoadFromHandle(arc.Handle);
  arc.DetachHandle();
  return bal;
}

// Lists the names in index order, so comparing the result with a literal list checks the count and
// the order at once.
std::vector<std::string> item_names(const TMenuMan& menu) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < menu.GetItemCount(); ++i) names.push_back(menu.GetItemName(i));
  return names;
}

TEST(DemoData, TheShellFindsItsFilesUnderTheirNames) {
  for (const char* name : {"KESO_zizid.SCB", "KESO_zizid.ARC", "KESO_zizid.BMX", "KESO_zizid.VPK", "KESO_zizid.WSM",
                           "relumo_op.mpg"}) {
    SCOPED_TRACE(name);
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(in_dir(name), ec), 0u);
  }
  // Archives checks nothing after its Open calls, so the state they left is examined here, before
  // other tests rely on it.
  for (TArcLoad* a : {&archives().scb, &archives().arc, &archives().bmx}) EXPECT_TRUE(a->Path.size() && a->FileDate != -1);
}

TEST(DemoData, EveryEntryTheShellReadsIsInItsArchive) {
  struct Case {
    TArcLoad* archive;
    const char* request;
  };
  Archives& a = archives();
  // The cursor file is listed under two spellings that differ only in case, because both must be
  // found; dropping one would leave that untested.
  const Case cases[] = {
      // The scenario archive: the first file beside the two tables.
      {&a.scb, "R_zizid"},
      {&a.scb, "FlgTbl"},
      {&a.scb, "RegTbl"},
      // The data archive, each as the shell spells it.
      {&a.arc, "data\\SysMenu.mbf"},
      {&a.arc, "data\\WinMenu.mbf"},
      {&a.arc, "data\\タイトルダイアログ.mbf"},
      {&a.arc, "data\\終了ダイアログ.mbf"},
      {&a.arc, "Data\\コンフィグ.mbf"},
      {&a.arc, "Data\\VscrBar.mbf"},
      {&a.arc, "data\\cursor.bal"},
      {&a.arc, "DATA\\Cursor.bal"},
      {&a.arc, "DATA\\MainWin.bmp"},
      {&a.arc, "Data\\鑑賞_menu.mbf"},
      {&a.arc, "Data\\CG_P1.mbf"},
      {&a.arc, "Data\\BGM鑑賞.mbf"},
      {&a.arc, "Data\\BGM選択.mbf"},
      {&a.arc, "Data\\回想P1.mbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_TRUE(has(*c.archive, c.request));
  }
  // The tables the player copies whole.
  ASSERT_GE(a.scb.FindIndex("FlgTbl"), 0);
  // Size belongs to the entry found last, so each size is compared straight after its own lookup
  // and before the next one replaces it.
  EXPECT_EQ(a.scb.Size, 1024u);
  ASSERT_GE(a.scb.FindIndex("RegTbl"), 0);
  EXPECT_EQ(a.scb.Size, 2048u);
  a.scb.Close();
}

TEST(DemoData, TheShellsMenusHaveTheItemsItCountsOn) {
  TDIBBox box;
  auto sys = load_menu(box, "data\\SysMenu.mbf");
  ASSERT_TRUE(sys);
  EXPECT_EQ(sys->GetItemCount(), 6);
  EXPECT_NE(sys->GetBase(), nullptr) << "the system menu's art";

  // The button bar: 0 quick save to 7 system menu; 3 and 4 toggle, so they have a checked
  // look, and 1 (quick load) is shown disabled until a quick save exists.
  auto bar = load_menu(box, "data\\WinMenu.mbf");
  ASSERT_TRUE(bar);
  EXPECT_EQ(item_names(*bar), (std::vector<std::string>{"QSAVE", "QLOAD", "LOG", "SKIP", "AUTO", "VOICE", "AUTOOFF", "SYSTEM"}));
  EXPECT_NE(bar->Items[3]->Flags & tagMENUITEM::kImageS, 0u);
  EXPECT_NE(bar->Items[4]->Flags & tagMENUITEM::kImageS, 0u);
  EXPECT_NE(bar->Items[1]->Flags & tagMENUITEM::kImageD, 0u);

  for (const char* dialog : {"data\\タイトルダイアログ.mbf", "data\\終了ダイアログ.mbf"}) {
    SCOPED_TRACE(dialog);
    auto d = load_menu(box, dialog);
    ASSERT_TRUE(d);
    EXPECT_EQ(item_names(*d), (std::vector<std::string>{"YES", "NO"})) << "item 0 confirms";
  }

  // The backlog's scroll bar: 0 down, 1 up, 2 a vertical slider with a track.
  auto bar2 = load_menu(box, "Data\\VscrBar.mbf");
  ASSERT_TRUE(bar2);
  // Fatal, unlike most checks here, because Items[0] to Items[2] are indexed below.
  ASSERT_EQ(bar2->GetItemCount(), 3);
  EXPECT_EQ(item_names(*bar2), (std::vector<std::string>{"DOWN", "UP", "KNOB"}));
  EXPECT_FALSE(bar2->Items[0]->IsSlider());
  EXPECT_FALSE(bar2->Items[1]->IsSlider());
  ASSERT_TRUE(bar2->Items[2]->IsVertical());
  // Both images are asserted together because the next check reads the Y of each.
  ASSERT_TRUE(bar2->Items[2]->ImageN && bar2->Items[2]->ImageS);
  EXPECT_LT(bar2->Items[2]->ImageN->Y, bar2->Items[2]->ImageS->Y);
  EXPECT_EQ(bar2->GetBase(), nullptr) << "a base would cover the history it scrolls";

  // The configuration screen: every button its table names, each setting with a checked look
  // and the font and leave buttons without one.
  auto config = load_menu(box, "Data\\コンフィグ.mbf");
  ASSERT_TRUE(config);
  std::vector<std::string> names = {"RSKIP", "ASKIP", "MSG_Q", "MSG_F", "MSG_N", "MSG_S",
                                    "BGM_ON", "BGM_OFF", "SE_ON", "SE_OFF", "VOICE_ON", "VOICE_OFF", "EFF_N", "EFF_F",
                                    "CUR_N", "CUR_S", "SCREEN", "WINDOW"};
  // Adds AUTO_00 to AUTO_09 and the same ten for each other prefix: 40 names on top of the 18
  // above, 58 in all.
  for (const char* prefix : {"AUTO_", "BGM_", "SE_", "VOICE_"})
    for (int i = 0; i < 10; ++i) names.push_back(prefix + std::string(1, '0') + std::to_string(i));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int32_t i = config->FindItem(name);
    // Has to be fatal: a negative index cast to size_t below would become a huge one.
    ASSERT_GE(i, 0);
    EXPECT_NE(config->Items[size_t(i)]->Flags & tagMENUITEM::kImageS, 0u);
  }
  for (const char* name : {"FONT_N", "FONT_P", "RETURN", "TITLE"}) {
    SCOPED_TRACE(name);
    const int32_t i = config->FindItem(name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(config->Items[size_t(i)]->Flags & tagMENUITEM::kImageS, 0u);
  }
}

TEST(DemoData, TheExtrasScreensNameWhatTheGameHolds) {
  TDIBBox box;
  auto frame = load_menu(box, "Data\\鑑賞_menu.mbf");
  ASSERT_TRUE(frame);
  for (const char* name : {"CG", "BGM", "EVENT", "return", "page01"}) EXPECT_GE(frame->FindItem(name), 0) << name;
  EXPECT_NE(frame->GetPartUnit(0), nullptr) << "the placeholder of unseen entries";
  auto music = load_menu(box, "Data\\BGM鑑賞.mbf");
  ASSERT_TRUE(music);
  for (const char* name : {"CG", "EVENT", "return", "play", "stop"}) EXPECT_GE(music->FindItem(name), 0) << name;

  // Gallery entries name pictures of the image pack: the base and base + each suffix.
  auto cg = load_menu(box, "Data\\CG_P1.mbf");
  ASSERT_TRUE(cg);
  ASSERT_GT(cg->GetItemCount(), 0);
  for (const std::string& entry : item_names(*cg)) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at the commas: an entry "A01,a,b" gives A01, a and b, and the checks below look for
    // EV\A01, EV\A01a and EV\A01b. An entry without a comma is a single part, so only its base is
    // looked up.
    for (size_t comma; (comma = entry.find(',', start)) != std::string::npos; start = comma + 1)
      parts.push_back(entry.substr(start, comma - start));
    parts.push_back(entry.substr(start));
    EXPECT_TRUE(has(archives().bmx, "EV\\" + parts[0])) << entry;
    for (size_t i = 1; i < parts.size(); ++i) EXPECT_TRUE(has(archives().bmx, "EV\\" + parts[0] + parts[i])) << entry;
  }

  // Music entries m01 … name tracks of the music container.
  const std::vector<uint8_t> wsm = read_file(in_dir("KESO_zizid.WSM"));
  // The header takes 64 bytes, so this also makes the read of the track count at offset 12 stay
  // inside the data.
  ASSERT_GE(wsm.size(), 64u);
  const uint32_t tracks = platform::rd_u32(wsm.data() + 12);
  auto tunes = load_menu(box, "Data\\BGM選択.mbf");
  ASSERT_TRUE(tunes);
  ASSERT_GT(tunes->GetItemCount(), 0);
  for (const std::string& name : item_names(*tunes)) {
    // One letter and two digits, so that substr(1) leaves just the number: m07 gives 7, which must
    // not exceed the track count.
    ASSERT_EQ(name.size(), 3u);
    EXPECT_LE(uint32_t(std::stoi(name.substr(1))), tracks) << name;
  }

  // Scene entries name scenario files.
  auto scenes = load_menu(box, "Data\\回想P1.mbf");
  ASSERT_TRUE(scenes);
  ASSERT_GT(scenes->GetItemCount(), 0);
  for (const std::string& name : item_names(*scenes)) EXPECT_TRUE(has(archives().scb, name)) << name;
}

TEST(DemoData, TheCursorSpriteHasTheClickAndPageCursors) {
  auto cursor = load_sprites("data\\cursor.bal");
  ASSERT_TRUE(cursor);
  EXPECT_GE(cursor->FindAnimation("クリック"), 0);
  EXPECT_GE(cursor->FindAnimation("ページ送り"), 0);
}

// Every record of every scenario file, checked against the archives: what a picture, menu,
// button, part, animation, effect, face, voice, music or jump record names is there.
class ScenarioWalk {
 public:
  // Gathers the file names and labels of the whole scenario before any target is checked, so a
  // jump may lead forward or into a later file. A file without label records gets no entry in
  // labels_, which is why HasTarget asks count before at.
  explicit ScenarioWalk(const tools::ScenarioSource& s) : source_(s) {
    for (const auto& f : s.files) {
      files_.insert(f.name);
      ForEachRecord(f.bytes, [&](const std::vector<uint8_t>& r) {
        if (r[1] == ':') labels_[f.name].insert(Text(r, 2));
      });
    }
  }

  template <class F>
  static void ForEachRecord(const std::vector<uint8_t>& bytes, F f) {
    // A record starts with its own length, counting that byte, then its kind: 05 ':' 'a' 'b' 00 is
    // one record and the next starts 5 bytes on. A length below 2 ends the walk, since 0 would
    // never advance and 1 has no kind byte, as does a record running past the end. The callback
    // may therefore read r[1] without a check.
    for (size_t pos = 0; pos < bytes.size() && bytes[pos] >= 2 && pos + bytes[pos] <= bytes.size(); pos += bytes[pos])
      f(std::vector<uint8_t>(bytes.begin() + long(pos), bytes.begin() + long(pos + bytes[pos])));
  }
  // The NUL-terminated text at offset, and the offset after its NUL.
  static std::string Text(const std::vector<uint8_t>& r, size_t at, size_t* next = nullptr) {
    // Text without a NUL ends with the record, and an offset past the end gives an empty string.
    // In both cases next lands beyond the record, so callers compare it with r.size() before
    // reading there.
    size_t end = at;
    while (end < r.size() && r[end]) ++end;
    if (next) *next = end + 1;
    return at < r.size() ? std::string(r.begin() + long(at), r.begin() + long(end)) : std::string();
  }

  bool HasTarget(const std::string& file, const std::string& target) const {
    // Takes three forms: a label of the same file, "@file", and "@file:label". For "@B:start",
    // rest is "B:start", colon is 1, the file is B and the label is start. Without a colon,
    // substr(0, npos) takes the whole rest as the file name and its existence is enough.
    if (target.empty() || target[0] != '@') return labels_.count(file) && labels_.at(file).count(target);
    const std::string rest = target.substr(1);
    const size_t colon = rest.find(':');
    const std::string name = rest.substr(0, colon);
    if (!files_.count(name)) return false;
    return colon == std::string::npos || (labels_.count(name) && labels_.at(name).count(rest.substr(colon + 1)));
  }
  const std::set<std::string>& Labels(const std::string& file) { return labels_[file]; }

 private:
  const tools::ScenarioSource& source_;
  std::set<std::string> files_;
  std::map<std::string, std::set<std::string>> labels_;
};

TEST(DemoData, EveryResourceTheScenarioNamesIsPresent) {
  Archives& a = archives();
  tools::ScenarioSource source;
  std::string error;
  ASSERT_TRUE(tools::ReadScenarioArchive(read_file(in_dir("KESO_zizid.SCB")), source, error)) << error;
  ScenarioWalk walk(source);
  const std::vector<uint8_t> vpk = read_file(in_dir("KESO_zizid.VPK"));
  const std::vector<uint8_t> wsm = read_file(in_dir("KESO_zizid.WSM"));
  ASSERT_GE(wsm.size(), 64u);
  const uint32_t tracks = platform::rd_u32(wsm.data() + 12);

  // Filled while the records are walked and kept across files, so a set must be registered before
  // the first record that uses it. A later load under the same name replaces the earlier one.
  std::map<std::string, std::unique_ptr<TMBF>> parts_sets;  // registered by '.'18, by bare name
  std::set<std::string> speakers;
  int pictures = 0, voices = 0, jumps = 0;
  TDIBBox box;
  for (const auto& file : source.files) {
    // The ASSERT macros and the plain returns inside leave only this lambda: one bad record is
    // reported and the walk goes on with the next.
    ScenarioWalk::ForEachRecord(file.bytes, [&](const std::vector<uint8_t>& r) {
      const uint8_t op = r[1];
      std::string where = file.name + ", record '" + std::string(1, char(op)) + "'";
      SCOPED_TRACE(where);
      size_t next = 0;
      if (op == 'G') {
        // An empty name asks for no picture, so it is neither looked up nor counted.
        const std::string name = ScenarioWalk::Text(r, 8);
        if (!name.empty()) {
          EXPECT_TRUE(has(a.bmx, name)) << name;
          ++pictures;
        }
      } else if (op == '.' && r[2] == 18) {
        const std::string name = ScenarioWalk::Text(r, 3);
        ASSERT_TRUE(has(a.arc, name)) << name;
        // The key loses its extension, so "NAMES.mbf" is kept as "NAMES", the form in which 'P'
        // records give the set before their dot.
        parts_sets[name.substr(0, name.rfind('.'))] = load_set(name);
      } else if (op == '.' && r[2] == 20) {
        // The title menu: each item jumps to the label of its name.
        auto menu = load_menu(box, "Data\\" + ScenarioWalk::Text(r, 3));
        ASSERT_TRUE(menu);
        // An empty menu would let the loop below pass without checking anything.
        ASSERT_GT(menu->GetItemCount(), 0);
        for (const std::string& item : item_names(*menu)) EXPECT_TRUE(walk.HasTarget(file.name, item)) << item;
      } else if (op == '.' && r[2] == 35) {
        EXPECT_TRUE(has(a.arc, ScenarioWalk::Text(r, 4))) << "a TX0 movie";
      } else if (op == '$' && r.size() > 7 && r[2] != '[') {
        // The strings follow one another and next steps over each: a label "Go" at 6 puts next at
        // 9, a target "end" there puts it at 13, and an 'M' at 13 means a set name from 14. A
        // label starting with '-' ends the checks for this record.
        const std::string label = ScenarioWalk::Text(r, 6, &next);
        if (label[0] == '-') return;
        const std::string target = ScenarioWalk::Text(r, next, &next);
        EXPECT_TRUE(walk.HasTarget(file.name, target)) << target;
        if (next < r.size() && r[next] == 'M') {
          auto set = load_set(ScenarioWalk::Text(r, next + 1));
          ASSERT_TRUE(set) << ScenarioWalk::Text(r, next + 1);
          EXPECT_GE(set->GetCount(), 2) << "a focused and a normal look";
        }
      } else if (op == 'P' && r.size() > 4) {
        std::string name = ScenarioWalk::Text(r, 4);
        // A leading '-' is a prefix and not part of the name; a record holding nothing else names
        // no resource.
        if (!name.empty() && name[0] == '-') name.erase(0, 1);
        if (name.empty()) return;
        // Splits at the last dot: "NAMES.x" gives the set NAMES and the item x. Without a dot both
        // become the whole name, because npos + 1 wraps to 0.
        const std::string set = name.substr(0, name.rfind('.')), item = name.substr(name.rfind('.') + 1);
        if (r[2] == 'A') {
          auto sprites = load_sprites("PAnm\\" + set + ".bal");
          ASSERT_TRUE(sprites) << set;
          EXPECT_GE(sprites->FindAnimation(item), 0) << name;
        } else if (r[2] == 'M') {
          // Also keeps operator[] below from adding a null set for an unknown name, which would
          // then be dereferenced.
          ASSERT_TRUE(parts_sets.count(set)) << "the set is loaded before its parts: " << name;
          EXPECT_NE(parts_sets[set]->FindUnit(item), nullptr) << name;
        }
      } else if (op == 'W') {
        EXPECT_TRUE(has(a.arc, "SE\\" + ScenarioWalk::Text(r, 6)));
      } else if (op == '%') {
        // The two declarations are evaluated in order, so next already points past the speaker's
        // NUL when the face is read. Speakers are only collected here and are compared with the
        // name plates after the walk.
        const std::string name = ScenarioWalk::Text(r, 2, &next), face = ScenarioWalk::Text(r, next);
        if (!name.empty()) speakers.insert(name);
        if (!face.empty()) {
          EXPECT_TRUE(has(a.arc, "FACE\\" + face + ".bmp")) << face;
        }
      } else if (op == '#') {
        // Two bytes of length and kind plus 20 of data, which the fixed offsets below rely on: the
        // length is read at 14 and the offset at 18, ending exactly at 22.
        ASSERT_EQ(r.size(), 22u);
        ASSERT_NE(r[2 + 10], 0xFF) << "voices come from the pack";
        const uint32_t length = platform::rd_u32(r.data() + 2 + 12), offset = platform::rd_u32(r.data() + 2 + 16);
        ASSERT_GT(offset, 0u) << "offset 0 would mean no voice";
        // Added in 64 bits, since a 32-bit sum could wrap and pass: 0xFFFFFFF0 + 0x20 would come
        // out as 0x10.
        ASSERT_LE(uint64_t(offset) + length, vpk.size());
        EXPECT_EQ(std::string(vpk.begin() + offset, vpk.begin() + offset + 4), "OggS");
        ++voices;
      } else if (op == 'M') {
        EXPECT_LE(platform::rd_u16(r.data() + 3), tracks);
      } else if (op == '!') {
        std::string target = ScenarioWalk::Text(r, 2);
        // The text may begin with a second '!', which is not part of the target: "!start" leads to
        // start.
        if (!target.empty() && target[0] == '!') target.erase(0, 1);
        EXPECT_TRUE(walk.HasTarget(file.name, target)) << target;
        ++jumps;
      }
    });
  }
  // Guards against an empty pass: if the walk had met no such records, none of the checks inside
  // would have run.
  EXPECT_GT(pictures, 0);
  EXPECT_GT(voices, 0);
  EXPECT_GT(jumps, 0);
  // The name plates: the empty plate, and one for every speaker.
  ASSERT_TRUE(parts_sets.count("NAMES"));
  EXPECT_NE(parts_sets["NAMES"]->FindUnit("クリア"), nullptr);
  // Done after the walk, so a speaker's record may come before the one that loads the plates.
  for (const std::string& s : speakers) EXPECT_NE(parts_sets["NAMES"]->FindUnit(s), nullptr) << s;
}

TEST(DemoData, TheOpeningMovieIsAPlayableMpegMovie) {
  // Time moves only through clock.Advance below, so playback does not depend on the speed of the
  // machine. The clock, audio and presenter are declared before the stream and so outlive it.
  platform::ManualClock clock(0);
  platform::ScopedClock installed_clock(&clock);
  platform::FakeMovieAudioSystem audio;
  platform::ScopedMovieAudioSystem installed_audio(&audio);
  platform::SoftwarePresenter presenter;
  auto stream = platform::FfmpegMovieStreamSystem().Create();
  // The steps build on one another: the presenter and audio are attached before the file is
  // opened, and the decoder is opened once the video stream is found. Each is fatal because the
  // rest is pointless without it.
  ASSERT_TRUE(stream->Initialize());
  ASSERT_TRUE(stream->AddVideo(&presenter));
  ASSERT_TRUE(stream->AddAudio());
  ASSERT_TRUE(stream->OpenFile(in_dir("relumo_op.mpg")));
  ASSERT_TRUE(stream->FindVideoStream());
  ASSERT_TRUE(stream->OpenVideoDecoder());
  ASSERT_TRUE(stream->CreateSample());
  platform::Rect rect;
  // The call fills rect, and the surface is kept through playback: the pixel count at the end
  // reads the last picture from it, so the stream has to stay alive until then.
  const platform::PresentSurface* sample = stream->SampleSurface(rect);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(rect.Width(), 320);
  EXPECT_EQ(rect.Height(), 240);
  ASSERT_TRUE(stream->SeekToStart());
  ASSERT_TRUE(stream->Run());
  int pictures = 0, frames = 0;
  // A cap so that a movie without an end cannot hang the test: 300 steps of 33 ms are 9.9 seconds
  // of clock time. Leaving by break keeps frames below 300, which is checked afterwards.
  for (; frames < 300; ++frames) {
    const platform::SampleUpdate u = stream->Update();
    if (u == platform::SampleUpdate::EndOfStream || u == platform::SampleUpdate::Failed) break;
    // Adds 1 only when the update brought a new picture; other results still move the clock on.
    pictures += u == platform::SampleUpdate::NewFrame;
    clock.Advance(33);
  }
  EXPECT_LT(frames, 300) << "it ends";
  EXPECT_GE(pictures, 40) << "two seconds of pictures";
  // Its last picture shows the title in light letters over the darker sky.
  int light = 0;
  for (int y = 0; y < sample->Height(); ++y)
    for (int x = 0; x < sample->Width(); ++x) {
      // Three bytes per pixel; all three must exceed 215, so the order of the colours does not
      // matter. Of the 320 * 240 = 76800 pixels, more than 500 must be light, about 0.65 percent.
      const uint8_t* p = sample->Row(y) + x * 3;
      light += p[0] > 215 && p[1] > 215 && p[2] > 215;
    }
  EXPECT_GT(light, 500);
}

}  // namespace
