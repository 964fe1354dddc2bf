#pragma once
// The per-user registry as the program reads it: a key path such as "Software\Maker\Game"
// is the key file "Maker/Game.ini" in the user's configuration directory
// ($XDG_CONFIG_HOME, else ~/.config; a leading "Software\" is dropped), with one group per
// section. Values are strings as stored (UTF-8). Nothing here writes the file.
#include <string>

namespace platform {

class RegIniFile {
 public:
  // key is CP932 with backslashes.
  explicit RegIniFile(const std::string& key);

  // The value, or default_value when the file, the section or the value is missing, or the
  // file cannot be read. section and ident are CP932.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& default_value) const;
  // The native path of the key file.
  const std::string& FilePath() const { return path_; }

 private:
  std::string path_;
};

// The user's configuration directory, read from the environment at every call.
std::string user_config_dir();

}  // namespace platform
