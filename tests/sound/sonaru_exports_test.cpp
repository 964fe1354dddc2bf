// The library through its 33 exports: the initialised and uninitialised states, the shared
// library's symbol table, arguments as they cross.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "sound/sonaru.h"
#include "sound/sound_errors.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"
#include "sound/testing/fake_audio_device.h"

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;

namespace {

// The complete list the shared library is compared with. A new export has to be added here and to
// kGuarded, and the counts 33 and 31 in the tests change with it.
const char* const kExports[] = {
    "SN_Init",          "SN_Close",           "SN_LoadWSM",          "SN_PlayWSM",         "SN_FadeInWSM",
    "SN_FadeWSM",       "SN_StopWSM",         "SN_PauseWSM",         "SN_GetWSMPlaying",   "SN_GetWSMTrackCount",
    "SN_GetWSMLabel",   "SN_GetWSMName",      "SN_GetWSMVolume",     "SN_SetWSMVolume",    "SN_GetWavVolume",
    "SN_SetWavVolume",  "SN_GetVoiceVolume",  "SN_SetVoiceVolume",   "SN_SetWSMEnabled",   "SN_SetVoiceEnabled",
    "SN_SetWavEnabled", "SN_GetWSMEnabled",   "SN_GetVoiceEnabled",  "SN_GetWavEnabled",   "SN_PlayWav",
    "SN_FadeOutWav",    "SN_StopWavAll",      "SN_PlayVoice",        "SN_StopVoice",       "SN_IsVoicePlaying",
    "SN_LoadStaticWav", "SN_PlayStaticWav",   "SN_UnloadStaticWav",
};

// At namespace scope, so the lambdas in kGuarded can pass it without capturing anything.
char g_buffer[128];

// Every export but SN_Init and SN_Close.
const std::pair<const char*, std::function<int32_t()>> kGuarded[] = {
    {"SN_LoadWSM", [] { return SN_LoadWSM("x.wsm"); }},
    {"SN_PlayWSM", [] { return SN_PlayWSM(1); }},
    {"SN_FadeInWSM", [] { return SN_FadeInWSM(1, 2); }},
    {"SN_FadeWSM", [] { return SN_FadeWSM(100, 0, -5); }},
    {"SN_StopWSM", [] { return SN_StopWSM(); }},
    {"SN_PauseWSM", [] { return SN_PauseWSM(); }},
    {"SN_GetWSMPlaying", [] { return SN_GetWSMPlaying(); }},
    {"SN_GetWSMTrackCount", [] { return SN_GetWSMTrackCount(); }},
    {"SN_GetWSMLabel", [] { return SN_GetWSMLabel(1, g_buffer); }},
    {"SN_GetWSMName", [] { return SN_GetWSMName(1, g_buffer); }},
    {"SN_GetWSMVolume", [] { return SN_GetWSMVolume(); }},
    {"SN_SetWSMVolume", [] { return SN_SetWSMVolume(50); }},
    {"SN_GetWavVolume", [] { return SN_GetWavVolume(); }},
    {"SN_SetWavVolume", [] { return SN_SetWavVolume(50); }},
    {"SN_GetVoiceVolume", [] { return SN_GetVoiceVolume(); }},
    {"SN_SetVoiceVolume", [] { return SN_SetVoiceVolume(50); }},
    {"SN_SetWSMEnabled", [] { return SN_SetWSMEnabled(0); }},
    {"SN_SetVoiceEnabled", [] { return SN_SetVoiceEnabled(0); }},
    {"SN_SetWavEnabled", [] { return SN_SetWavEnabled(0); }},
    {"SN_GetWSMEnabled", [] { return SN_GetWSMEnabled(); }},
    {"SN_GetVoiceEnabled", [] { return SN_GetVoiceEnabled(); }},
    {"SN_GetWavEnabled", [] { return SN_GetWavEnabled(); }},
    {"SN_PlayWav", [] { return SN_PlayWav("a.wav", "a", 0, 0, 100, 1); }},
    {"SN_FadeOutWav", [] { return SN_FadeOutWav("a", 100, 0, -5); }},
    {"SN_StopWavAll", [] { return SN_StopWavAll(); }},
    {"SN_PlayVoice", [] { return SN_PlayVoice("v.wav", 0, 10, 100); }},
    {"SN_StopVoice", [] { return SN_StopVoice(); }},
    {"SN_IsVoicePlaying", [] { return SN_IsVoicePlaying(); }},
    {"SN_LoadStaticWav", [] { return SN_LoadStaticWav("s.wav", 0, 0, "s"); }},
    {"SN_PlayStaticWav", [] { return SN_PlayStaticWav("s", 100); }},
    {"SN_UnloadStaticWav", [] { return SN_UnloadStaticWav("s"); }},
};

// The two nested traces put the phase and the export's name into a failure message. EXPECT rather
// than ASSERT lets the loop go on, so one run reports every export that is not refused.
void expect_all_refused(const char* when) {
  SCOPED_TRACE(when);
  for (const auto& [name, call] : kGuarded) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), kErrNotInitialised);
  }
}

// The names of the defined global symbols in an ELF shared object's dynamic symbol table.
std::set<std::string> exported_symbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses round the first argument keep this from being parsed as a function
  // declaration.
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A file that can't be read gives an empty set, which then fails the comparison with the
  // expected names.
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(file.data());
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(file.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol section, sh_link is the index of the section holding its strings; each
    // st_name is an offset into that table.
    const char* strtab = file.data() + sh[sh[i].sh_link].sh_offset;
    const auto* sym = reinterpret_cast<const Elf64_Sym*>(file.data() + sh[i].sh_offset);
    // The section stores its size in bytes, not a count: at 24 bytes a symbol, 240 bytes are 10
    // entries.
    for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
      const int bind = ELF64_ST_BIND(sym[k].st_info);
      // An undefined section index marks a symbol the library imports, so it is left out. Weak
      // symbols count as well as global ones, since the dynamic linker can bind to both; local
      // symbols and entries without a name are skipped.
      if (sym[k].st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK) && sym[k].st_name)
        names.insert(strtab + sym[k].st_name);
    }
  }
  return names;
}

}  // namespace

TEST(SonaruExports, RefusedWhileNotInitialised) {
  // The 33 exports less SN_Init and SN_Close; an export forgotten in the table would otherwise go
  // untested.
  ASSERT_EQ(sizeof kGuarded / sizeof kGuarded[0], 31u);
  expect_all_refused("before SN_Init");
  // SN_Close answers 0 even with nothing to close, which is why it can't be in kGuarded.
  EXPECT_EQ(SN_Close(), 0);
  {
    Library lib;
    ASSERT_EQ(lib.init_result, 0);
    EXPECT_EQ(SN_Init(nullptr), kErrAlreadyInitialised);
    // Read after the refused second SN_Init: the library is still initialised and answers with its
    // starting music volume.
    EXPECT_EQ(SN_GetWSMVolume(), 80);
    EXPECT_EQ(SN_Close(), 0);
    EXPECT_EQ(SN_Close(), 0);
    expect_all_refused("after SN_Close");
  }
  // A second SN_Init after SN_Close starts afresh.
  Library again;
  EXPECT_EQ(again.init_result, 0);
  EXPECT_EQ(SN_GetWSMTrackCount(), 0);
}

TEST(SonaruExports, AFailingDeviceLeavesTheLibraryUninitialised) {
  {
    Library lib(true);
    EXPECT_EQ(lib.init_result, kErrDeviceSetup);
    expect_all_refused("after a failed SN_Init");
  }
  // The failed instance has gone out of scope; this one shows that a failed SN_Init doesn't block
  // a later one.
  Library lib;
  EXPECT_EQ(lib.init_result, 0);
}

TEST(SonaruExports, SetUpOpensTheDeviceAndItsSilentBuffer) {
  Library lib;
  EXPECT_TRUE(lib.device->Opened());
  // The byte rate follows from the other fields: 2 channels of 16 bits are 4 bytes a frame, and
  // 44100 frames of 4 bytes make 176400.
  EXPECT_EQ(lib.device->PrimaryFormat(), (PcmFormat{1, 2, 44100, 176400, 4, 16}));
  // No sound has been asked for yet, so buffer 0 comes from the set-up itself.
  const FakeBufferRecord silent = lib.device->Buffer(0);
  EXPECT_EQ(silent.bytes, 128);
  EXPECT_EQ(silent.plays, 1);
  lib.device->Advance(50);
  EXPECT_GT(lib.device->Buffer(0).played.size(), 0u) << "it plays silence from the start";
}

TEST(SonaruExports, TheSharedLibraryExportsExactlyTheSNFunctions) {
  std::set<std::string> expected(std::begin(kExports), std::end(kExports));
  // The set drops duplicates, so 33 here also proves that no name is listed twice.
  ASSERT_EQ(expected.size(), 33u);
  // Comparing whole sets catches an extra symbol that leaks out as well as a missing one; the
  // dlsym loop below could only find the missing ones.
  EXPECT_EQ(exported_symbols(SONARU_LIBRARY), expected);
  void* so = dlopen(SONARU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(so, nullptr) << dlerror();
  for (const char* name : kExports) EXPECT_NE(dlsym(so, name), nullptr) << name;
  // The real library on the null backend, through its own exports.
  auto init = reinterpret_cast<int32_t (*)(void*)>(dlsym(so, "SN_Init"));
  auto close = reinterpret_cast<int32_t (*)()>(dlsym(so, "SN_Close"));
  auto volume = reinterpret_cast<int32_t (*)()>(dlsym(so, "SN_GetWSMVolume"));
  ASSERT_TRUE(init && close && volume);
  EXPECT_EQ(volume(), kErrNotInitialised);
  EXPECT_EQ(init(nullptr), 0);
  EXPECT_EQ(volume(), 80);
  EXPECT_EQ(close(), 0);
  dlclose(so);
}

// An argument counts as true when its low byte isn't zero: 0x100 and -256 (0xFFFFFF00) end in 00
// and read back as 0, while 0x1FF ends in FF and reads back as 1. The getters return 1 for 2, not
// the value passed.
TEST(SonaruExports, BoolsCountTheirLowByteAndFlagsAreZeroOrOne) {
  Library lib;
  struct Case {
    int32_t arg;
    int32_t flag;
  } cases[] = {{1, 1}, {0x100, 0}, {0x1FF, 1}, {-256, 0}, {2, 1}, {0, 0}};
  // One library serves all the cases, and the expected flags alternate between 1 and 0, so from
  // the second case on a setter that did nothing would be noticed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(SN_SetWSMEnabled(c.arg), 0);
    EXPECT_EQ(SN_SetVoiceEnabled(c.arg), 0);
    EXPECT_EQ(SN_SetWavEnabled(c.arg), 0);
    EXPECT_EQ(SN_GetWSMEnabled(), c.flag);
    EXPECT_EQ(SN_GetVoiceEnabled(), c.flag);
    EXPECT_EQ(SN_GetWavEnabled(), c.flag);
  }
}

TEST(SonaruExports, VolumeSettersTable) {
  Library lib;
  struct Case {
    int32_t (*set)(int32_t);
    int32_t (*get)();
    const char* name;
  } cases[] = {{SN_SetWSMVolume, SN_GetWSMVolume, "music"},
               {SN_SetWavVolume, SN_GetWavVolume, "effects"},
               {SN_SetVoiceVolume, SN_GetVoiceVolume, "voice"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set(0), 0);
    // On success a volume setter returns the volume it was given, unlike the enable setters, which
    // return 0 whatever the flag.
    EXPECT_EQ(c.set(37), 37);
    EXPECT_EQ(c.set(101), kErrVolumeRange);
    EXPECT_EQ(c.set(-1), kErrVolumeRange);
    // The refused 101 and -1 must neither be stored nor clamped, so the last accepted value, 37,
    // is still there.
    EXPECT_EQ(c.get(), 37);
  }
}
