/*
 * Holds a non-blocking flock for as long as its descriptor stays open; Acquire returns a result at
 * once instead of waiting for another holder.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file.h"

namespace platform {

namespace {
std::string temporary_directory() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}
}  // namespace

InstanceLockResult InstanceLock::Acquire(const std::string& name) {
  // A lock still held on the same file would conflict with the new descriptor, even within one
  // process, and read as held elsewhere.
  Release();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime)
    path_ = std::string(runtime) + "/" + name + ".lock";
  else
    path_ = temporary_directory() + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
  int fd;
  do {
    // O_CLOEXEC keeps a launched program from inheriting the descriptor and with it the lock.
    fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return InstanceLockResult::CannotCreate;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Read before file_close, which may change errno.
    bool held = errno == EWOULDBLOCK;
    file_close(fd);
    return held ? InstanceLockResult::HeldElsewhere : InstanceLockResult::CannotCreate;
  }
  fd_ = fd;
  return InstanceLockResult::Acquired;
}

void InstanceLock::Release() { file_close(fd_); }

}  // namespace platform
