#pragma once
// One running instance per user: an advisory lock on a file named after the program, in
// the user's runtime directory (XDG_RUNTIME_DIR), or, where that is unset, in the temporary
// directory with the user id in the name. The file is never removed; the kernel drops the
// lock when the process ends, however it ends.
#include <string>

namespace platform {

enum class InstanceLockResult {
  Acquired,      // this is the only instance
  HeldElsewhere, // another instance holds the lock
  CannotCreate,  // the lock file cannot be opened or created
};

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // name without extension: "<name>.lock" in XDG_RUNTIME_DIR, else "<name>-<uid>.lock" in
  // the temporary directory. The file is opened without following a link.
  InstanceLockResult Acquire(const std::string& name);
  void Release();
  // The native path of the lock file that the last Acquire used.
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
