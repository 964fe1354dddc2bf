// TMainForm: the settings file, read once at start-up and written whole at close.
#include <algorithm>

#include "engine/scenario/scn_play.h"
#include "platform/file.h"
#include "program/main_form.h"

const char TMainForm::kSettingsPath[] = "Saves\\KESO_zizidX.SAV";

void TMainForm::LoadSystemFile() {
  SysFile.Bytes.fill(0);
  int fd = platform::file_open_read(kSettingsPath);
  if (fd < 0) {
    // A first start: the directory now, the file at close.
    platform::make_directory("Saves");
  } else {
    // A shorter file fills only its length; one that cannot be read counts as foreign.
    if (platform::file_read(fd, SysFile.Bytes.data(), SysFile.Bytes.size()) < 0) SysFile.Bytes.fill(0);
    platform::file_close(fd);
  }
  if (!SysFile.HasMagic()) SysFile.Reset();
  SysFile.Bytes[tagSYSFILE::kReserved95] = 0;
  if (DesktopWidth <= 800 || DesktopHeight <= 600) SysFile.SetFullScreen(1);
}

void TMainForm::SaveSystemFile() {
  platform::make_directory("Saves");
  // Without a player (a start that ended early) the record keeps what it holds.
  if (Player) {
    SysFile.SetSkipRead(Player->SkipRead ? 1 : 0);
    std::copy_n(Player->SpareTable, tagSYSFILE::kSpareTableSize, SysFile.SpareTable());
    std::copy_n(Player->CGSeen, tagSYSFILE::kSeenSize, SysFile.CGSeen());
    std::copy_n(Player->ScenarioSeen, tagSYSFILE::kSeenSize, SysFile.ScenarioSeen());
    std::copy_n(Player->ReadText, tagSYSFILE::kReadTextSize, SysFile.ReadText());
  }
  // A file that cannot be written is not reported; the next start reads the previous one.
  platform::write_whole_file(kSettingsPath, SysFile.Bytes.data(), SysFile.Bytes.size());
}
