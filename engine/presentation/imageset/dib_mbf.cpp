// The registry of image sets.
#include <algorithm>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "platform/cp932.h"
#include "platform/hook.h"

namespace {

// Sets whose units a caller keeps pointers to: the name plates keep the unit of the
// current speaker from "NAMES", which reaches the registry through the scenario's
// image-set command like any other set. A lazy set would delete a kept unit when its
// cache slot is taken, so these load whole whoever loads them.
const char* const kSetsWithKeptUnits[] = {"NAMES"};

std::string file_name_part(const std::string& name) {
  size_t sep = platform::last_path_separator(name);
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

}  // namespace

TMBF* TDIBBox::LoadMBF(const std::string& path, int& handle, const std::string& name, bool whole) {
  auto set = std::make_unique<TMBF>();
  set->Name = file_name_part(name);
  for (const char* kept : kSetsWithKeptUnits)
    if (platform::ansi_same_text(set->Name, kept)) whole = true;
  set->Whole = whole;
  set->Load(path, handle);
  MBFList.push_back(std::move(set));
  return MBFList.back().get();
}

TMBF* TDIBBox::FindMBF(std::string_view name) {
  for (const auto& set : MBFList)
    if (platform::ansi_same_text(set->Name, name)) return set.get();
  return nullptr;
}

void TDIBBox::DeleteMBF(TMBF* set) {
  auto it = std::find_if(MBFList.begin(), MBFList.end(), [&](const auto& s) { return s.get() == set; });
  if (it == MBFList.end()) return;
  platform::fire_hook(OnDeleteMBF, set);
  MBFList.erase(it);
}
