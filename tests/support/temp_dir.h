#pragma once
// A fresh directory for one test, removed afterwards, optionally made the current directory.
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;
  void Write(const std::string& name, const std::vector<unsigned char>& bytes) const;

 private:
  std::string path_;
};

// Changes the current directory for the lifetime of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::string old_;
};

// Directory for files that a person may want to look at after a run (pictures).
std::string TestOutputDir();

}  // namespace testing_support
