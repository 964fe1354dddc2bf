/*
 * Creates a uniquely named directory and deletes it with its contents, switches the current
 * directory for a scope, and provides a lasting output directory.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/gkeso-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error_code form does not throw on a failed removal; an exception leaving a destructor
  // would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void TempDir::Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
  std::ofstream out(File(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  char buf[4096];
  if (::getcwd(buf, sizeof(buf))) old_ = buf;
  if (::chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

// Declared after a TempDir, this object is destroyed first and so leaves the directory before it
// is removed.
ScopedChdir::~ScopedChdir() {
  if (!old_.empty() && ::chdir(old_.c_str()) != 0) {
  }
}

std::string TestOutputDir() {
  std::filesystem::create_directories(GK_TEST_OUTPUT_DIR);
  return GK_TEST_OUTPUT_DIR;
}

}  // namespace testing_support
