/*
 * Reads string settings from key files in the user's configuration directory. The constructor
 * turns a CP932 registry path into a file path once; each ReadString then loads the file afresh,
 * so edits made between two reads are seen.
 */
#include "platform/registry.h"

#include <glib.h>

#include <cstdlib>

#include "platform/cp932.h"

namespace platform {

std::string user_config_dir() {
  // GLib's own lookup caches the first answer for the process; the environment is read
  // again so that a changed XDG_CONFIG_HOME counts.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is passed over and HOME decides.
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config";
  return g_get_user_config_dir();
}

RegIniFile::RegIniFile(const std::string& key) {
  std::string k = cp932_to_utf8(key);
  const std::string software = "Software\\";
  // Only this exact spelling is dropped, after conversion to UTF-8: "Software\Maker\Game\" ends as
  // "Maker/Game.ini" under the configuration directory.
  if (k.compare(0, software.size(), software) == 0) k.erase(0, software.size());
  for (char& c : k)
    if (c == '\\') c = '/';
  while (!k.empty() && k.back() == '/') k.pop_back();
  path_ = user_config_dir() + "/" + k + ".ini";
}

std::string RegIniFile::ReadString(const std::string& section, const std::string& ident,
                                   const std::string& default_value) const {
  GKeyFile* file = g_key_file_new();
  std::string result = default_value;
  if (g_key_file_load_from_file(file, path_.c_str(), G_KEY_FILE_NONE, nullptr)) {
    std::string group = cp932_to_utf8(section), key = cp932_to_utf8(ident);
    // GLib returns an allocated copy, or null for a missing group or key, which leaves the default
    // in result.
    if (gchar* value = g_key_file_get_string(file, group.c_str(), key.c_str(), nullptr)) {
      result = value;
      g_free(value);
    }
  }
  g_key_file_free(file);
  return result;
}

}  // namespace platform
