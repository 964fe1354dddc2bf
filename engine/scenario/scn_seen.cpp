// The picture-seen and scenario-seen tables: one marker byte per archive entry, a checksum of
// the entry's index and name, so that a table kept for one archive does not report the
// entries of another as seen.
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"

uint8_t TScnPlay::SeenMarker(int32_t index, std::string_view name) {
  int32_t sum = index;
  for (char c : name) sum += int8_t(c);
  uint32_t u = uint32_t(sum);
  if ((u & 0xFF) == 0) u |= u >> 8;
  return uint8_t(u);
}

namespace {
// The tables have 512 entries; entries past them are never marked and never seen.
bool in_table(int32_t index) { return index >= 0 && index < TScnPlay::kSeenEntries; }

bool marked(const uint8_t* table, int32_t index, std::string_view name) {
  if (!in_table(index)) return false;
  uint8_t m = TScnPlay::SeenMarker(index, name);
  return m != 0 && table[index] == m;
}

int32_t find_index(TArcLoad* arc, const std::string& name) {
  if (!arc) return -1;
  int32_t index = arc->FindIndex(name);
  arc->Close();
  return index;
}
}  // namespace

void TScnPlay::MarkScenarioSeen(const std::string& name, int32_t index) {
  if (in_table(index)) ScenarioSeen[index] = SeenMarker(index, name);
}

void TScnPlay::MarkCGSeen(const std::string& name, int32_t index) {
  size_t sep = platform::last_path_separator(name);
  if (sep == std::string::npos || !platform::ansi_same_text(name.substr(0, sep + 1), "EV\\")) return;
  if (in_table(index)) CGSeen[index] = SeenMarker(index, platform::ansi_upper_case(name));
}

int32_t TScnPlay::ScenarioIndex(const std::string& name) { return find_index(ScbArchive.get(), name); }

bool TScnPlay::IsScenarioSeen(const std::string& name) {
  return marked(ScenarioSeen, ScenarioIndex(name), name);
}

bool TScnPlay::IsCGSeen(const std::string& name) {
  return marked(CGSeen, find_index(ImageArchive.get(), name), platform::ansi_upper_case(name));
}

void TScnPlay::DisableUnseenCGItems() {
  if (!ScriptMenu) return;
  for (int32_t i = 0; i < ScriptMenu->GetItemCount(); ++i)
    if (!IsCGSeen(ScriptMenu->GetItemName(i))) ScriptMenu->SetItemEnabled(i, false);
}

void TScnPlay::DisableUnseenScenarioItems() {
  if (!ScriptMenu) return;
  for (int32_t i = 0; i < ScriptMenu->GetItemCount(); ++i)
    if (!IsScenarioSeen(ScriptMenu->GetItemName(i))) ScriptMenu->SetItemEnabled(i, false);
}
