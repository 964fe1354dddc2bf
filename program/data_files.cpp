// TMainForm: where the data files lie. The scenario and data archives must be in the
// install directory; the image pack, the voice pack and the music container may lie there
// or at the root of a mounted optical disc, which the user is asked to insert.
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/optical_drives.h"
#include "program/main_form.h"

namespace {
const char* const kRequiredFiles[] = {"KESO_zizid.SCB", "KESO_zizid.ARC"};
const char kImagePack[] = "KESO_zizid.BMX";
const char kVoicePack[] = "KESO_zizid.VPK";
const char kMusic[] = "KESO_zizid.WSM";
constexpr uint32_t kRetryPauseMs = 500;
}  // namespace

std::string TMainForm::FindOnCdDrives(const std::string& name) {
  // The system has no error mode to set: an empty drive is simply not mounted.
  for (const std::string& mount : platform::optical_mount_points(env_.mountinfo())) {
    std::string root = platform::utf8_to_cp932(mount);
    // A mount point whose name CP932 cannot hold cannot be named in a program path.
    if (platform::cp932_to_utf8(root) != mount) continue;
    if (root.empty() || root.back() != '/') root += '/';
    if (platform::native_directory_has_file(mount, name)) return root;
  }
  return std::string();
}

std::string TMainForm::LocateFile(const std::string& name) {
  if (platform::file_exists(name)) return name;
  if (platform::file_exists(InstallPrefix() + name)) return InstallPrefix() + name;
  std::string root = FindOnCdDrives(name);
  return root.empty() ? std::string() : root + name;
}

bool TMainForm::CheckDataFiles() {
  // A failed change into the install directory counts as missing data: the relative paths
  // would name files elsewhere.
  bool present = install_dir_entered_;
  for (const char* file : kRequiredFiles) present = present && platform::file_exists(file);
  if (!present) {
    platform::show_message(
        "ゲームの実行に必要なファイルが不足しています。\n『KESO』 体験版のインストールをやりなおしてください。");
    return false;
  }
  std::string root;
  // The image pack and the voice pack: the install directory, else a disc (asked for until
  // it is found or the user gives up); the voice pack follows the image pack's disc.
  auto locate_pack = [&](const char* name, const char* question, std::string& path) {
    if (platform::file_exists(name) || platform::file_exists(InstallPrefix() + name)) {
      path = InstallPrefix() + name;
      return true;
    }
    while (root.empty()) {
      root = FindOnCdDrives(name);
      if (!root.empty()) break;
      if (platform::message_boxes().Show(question, kCaption, platform::MessageBoxKind::OkCancel) ==
          platform::MessageBoxResult::Cancel)
        return false;
      platform::sleep_ms(kRetryPauseMs);
    }
    path = root + name;
    return true;
  };
  if (!locate_pack(kImagePack, "画像データがありません。『KESO』 体験版のDVD-ROMを挿入してください", ImagePackPath))
    return false;
  if (!locate_pack(kVoicePack, "音声データがありません。『KESO』 体験版のDVD-ROMを挿入してください", VoicePackPath))
    return false;
  // The music container: the bare name, the install directory, or the remembered disc
  // only.
  MusicPath = kMusic;
  if (platform::file_exists(kMusic)) return true;
  bool found = false;
  if (platform::file_exists(InstallPrefix() + kMusic)) {
    MusicPath = InstallPrefix() + kMusic;
    found = true;
  } else {
    if (root.empty()) root = FindOnCdDrives(kMusic);
    if (!root.empty() && platform::file_exists(root + kMusic)) {
      MusicPath = root + kMusic;
      found = true;
    }
  }
  if (!found) {
    MusicPath.clear();
    platform::show_message("音楽データファイル[KESO_zizid.WSM]が見つかりません");
    return false;
  }
  return true;
}
