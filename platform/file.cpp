/*
 * Turns program paths into native ones and does file work on raw descriptors. Functions that open
 * or stat a program path first pass it to resolve_path, which walks it component by component and
 * scans a directory through match_entry when the exact name is absent. None of them calls
 * path_stays_inside; a caller with a name from data files has to ask it first. Failures come back
 * as -1 or false, and write_whole_file also logs them.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/cp932.h"
#include "platform/log.h"

namespace platform {

namespace {

// Splits a program path into components at backslashes and slashes that are characters
// of their own (a trail byte 0x5C is part of its character).
std::vector<std::string> split_components(std::string_view p) {
  // Empty components are dropped, so leading, trailing and doubled separators leave no trace;
  // resolve_path looks at the first byte itself to tell an absolute path.
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < p.size();) {
    uint8_t b = uint8_t(p[i]);
    // The second byte is taken unexamined, which keeps 0x95 0x5C in one component. A lead byte at
    // the very end falls through and is kept alone.
    if (is_lead_byte(b) && i + 1 < p.size()) {
      cur.push_back(p[i]);
      cur.push_back(p[i + 1]);
      i += 2;
      continue;
    }
    if (b == '\\' || b == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(char(b));
    }
    ++i;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool exists_native(const std::string& path) {
  // lstat rather than stat, so a link whose target is gone still counts as an existing entry.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name matches component (CP932) case-insensitively.
bool match_entry(const std::string& dir, const std::string& component, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Entries are compared in CP932, the program's encoding. When several differ only in case, the
    // first one readdir returns wins, so callers try the exact name beforehand.
    if (ansi_same_text(utf8_to_cp932(name), component)) {
      found = name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

}  // namespace

std::string resolve_path(std::string_view program_path) {
  bool absolute = !program_path.empty() && (program_path[0] == '/' || program_path[0] == '\\');
  std::vector<std::string> parts = split_components(program_path);
  std::string out = absolute ? "/" : "";
  // Cleared at the first component that has no match: nothing below it can exist, so the rest is
  // kept as written without scanning.
  bool searching = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string utf8 = cp932_to_utf8(parts[i]);
    std::string name = utf8;
    if (searching && parts[i] != "." && parts[i] != "..") {
      // The exact spelling wins over a case-insensitive match. With only an entry DATA present,
      // "data\new.dat" becomes "DATA/new.dat".
      if (!exists_native(out + utf8)) {
        std::string found;
        if (match_entry(out, parts[i], found))
          name = found;
        else
          searching = false;
      }
    }
    out += name;
    if (i + 1 < parts.size()) out += '/';
  }
  if (out.empty()) return std::string(".");
  return out;
}

bool path_stays_inside(std::string_view program_path) {
  if (program_path.empty() || program_path[0] == '/' || program_path[0] == '\\') return false;
  if (program_path.size() >= 2 && program_path[1] == ':') return false;
  // The components are split by characters, while the conversion turns a lead byte whose
  // pair is broken into a character of its own: "\x81/.." is one component here and a
  // separator and ".." in the native path. Such a name is refused.
  for (size_t i = 0; i < program_path.size(); ++i) {
    if (!is_lead_byte(uint8_t(program_path[i]))) continue;
    if (i + 1 >= program_path.size() || !is_trail_byte(uint8_t(program_path[i + 1]))) return false;
    ++i;
  }
  for (const std::string& part : split_components(program_path))
    if (part == "..") return false;
  // And the native form, component by component as the file system reads it.
  const std::string native = cp932_to_utf8(program_path);
  size_t start = 0;
  for (size_t i = 0; i <= native.size(); ++i) {
    // The loop runs one step past the end so that the last component is tested too: in "a/.."
    // start is 2, and at i = 4 the length is 2.
    if (i < native.size() && native[i] != '/' && native[i] != '\\') continue;
    if (i - start == 2 && native.compare(start, 2, "..") == 0) return false;
    start = i + 1;
  }
  return true;
}

int file_open_read(std::string_view program_path) {
  std::string native = resolve_path(program_path);
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    struct stat st;
    // POSIX lets a directory be opened for reading, so it is refused here, before a caller tries
    // to read from it.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

int file_open_write(std::string_view program_path) {
  std::string native = resolve_path(program_path);
  int fd;
  do {
    // The old contents are gone as soon as this succeeds; write_whole_file is the way to replace a
    // file without that risk.
    fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool file_exists(std::string_view program_path) {
  struct stat st;
  return ::stat(resolve_path(program_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directory_exists(std::string_view program_path) {
  struct stat st;
  return ::stat(resolve_path(program_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_directory(std::string_view program_path) {
  // A directory that already exists counts as success. Parents are not created.
  return ::mkdir(resolve_path(program_path).c_str(), 0755) == 0 || directory_exists(program_path);
}

bool native_directory_has_file(const std::string& native_dir, std::string_view cp932_name) {
  std::string dir = native_dir.empty() ? std::string(".") : native_dir;
  std::string exact = dir + "/" + cp932_to_utf8(cp932_name);
  struct stat st;
  // An exact name that is not a regular file settles the answer; no other spelling is then tried.
  if (::stat(exact.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  std::string found;
  if (!match_entry(dir, std::string(cp932_name), found)) return false;
  return ::stat((dir + "/" + found).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string absolute_native_path(const std::string& native) {
  // With a null buffer realpath allocates the result, which is freed once copied.
  char* real = ::realpath(native.empty() ? "." : native.c_str(), nullptr);
  if (!real) return native;
  std::string out = real;
  ::free(real);
  return out;
}

bool change_directory(const std::string& native) { return !native.empty() && ::chdir(native.c_str()) == 0; }

std::string program_directory() {
  char buf[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string path(buf, size_t(n));
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

int64_t file_read(int fd, void* buf, size_t n) {
  if (fd < 0) return -1;
  uint8_t* p = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the error are still reported, so a short count can mean an error as well
      // as the end of the file.
      return done > 0 ? int64_t(done) : -1;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return int64_t(done);
}

int64_t file_write(int fd, const void* buf, size_t n) {
  if (fd < 0) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Unlike file_read, an error gives -1 even when part of the data was already written.
      return -1;
    }
    done += size_t(r);
  }
  return int64_t(done);
}

int64_t file_seek(int fd, int64_t offset, int whence) {
  if (fd < 0) return -1;
  return ::lseek(fd, off_t(offset), whence);
}

int64_t file_tell(int fd) { return file_seek(fd, 0, SEEK_CUR); }

int64_t file_length(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

void file_close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int32_t dos_date_from_time(int64_t unix_seconds) {
  time_t t = time_t(unix_seconds);
  struct tm lt;
  if (!::localtime_r(&t, &lt)) return -1;
  int year = lt.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  // For 2001-02-03 04:05:06 the date is 21 << 9 | 2 << 5 | 3 = 10819 and the time 4 << 11 | 5 << 5
  // | 3 = 8355; seconds are stored halved, so odd ones round down.
  uint32_t date = uint32_t(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  uint32_t time = uint32_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
  // From 2044 on the top bit is set and the result is negative, so test for failure with == -1,
  // not < 0.
  return int32_t((date << 16) | time);
}

int32_t file_dos_date(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  return dos_date_from_time(st.st_mtime);
}

int32_t file_dos_date(std::string_view program_path) {
  struct stat st;
  if (::stat(resolve_path(program_path).c_str(), &st) != 0) return -1;
  return dos_date_from_time(st.st_mtime);
}

bool read_whole_file(std::string_view program_path, std::vector<uint8_t>& out) {
  int fd = file_open_read(program_path);
  if (fd < 0) return false;
  int64_t len = file_length(fd);
  bool ok = len >= 0;
  if (ok) {
    out.resize(size_t(len));
    // The length is taken once: a file that shrinks meanwhile fails, and out may then hold partial
    // data.
    ok = file_read(fd, out.data(), out.size()) == len;
  }
  file_close(fd);
  return ok;
}

bool write_whole_file(std::string_view program_path, const void* data, size_t n) {
  const std::string target = resolve_path(program_path);
  // "DATA/save.dat" gives dir "DATA", folder "DATA/" and leaf "save.dat"; without a slash, folder
  // is empty and dir is ".".
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
  auto fail = [&](const char* step) {
    log_line("cannot write " + target + " (" + step + "): " + std::strerror(errno));
    return false;
  };

  // A name of our own in the target's directory; one left by a writer that was killed is
  // skipped, never reused.
  static std::atomic<uint32_t> serial{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    temp = folder + "." + leaf + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    do {
      // O_EXCL makes the open fail with EEXIST when the name is taken, which leads to the next
      // serial number; other errors end the attempts.
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail("create");
  auto discard = [&](const char* step) {
    // close and unlink may overwrite errno, which fail still has to print.
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    return fail(step);
  };
  struct stat st;
  // When there is no target yet, stat fails and the new file keeps the mode it was created with.
  if (::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0) return discard("permissions");
  if (file_write(fd, data, n) != int64_t(n)) return discard("write");
  // Must come before the rename, or a crash could leave the target's name on data that never
  // reached the disc.
  if (::fsync(fd) != 0) return discard("flush");
  const int closed = ::close(fd);
  // Cleared even if close failed, so that discard does not close the number again.
  fd = -1;
  if (closed != 0) return discard("close");
  if (::rename(temp.c_str(), target.c_str()) != 0) return discard("rename");

  // The rename itself reaches the disc only with its directory. Some file systems cannot
  // flush a directory (EINVAL); there the rename is as durable as they make it.
  int dir_fd;
  do {
    dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (dir_fd < 0 && errno == EINTR);
  // The new file is already in place from here on, so failures report false without discard.
  if (dir_fd < 0) return fail("open directory");
  const bool flushed = ::fsync(dir_fd) == 0 || errno == EINVAL;
  const int saved = errno;
  ::close(dir_fd);
  errno = saved;
  return flushed || fail("flush directory");
}

}  // namespace platform
