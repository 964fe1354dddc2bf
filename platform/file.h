#pragma once
// Files on POSIX descriptors, addressed by program paths: CP932 text with backslashes,
// relative to the current directory, matched case-insensitively against the real entries
// (copies from discs change the case of names).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The native (UTF-8, slash-separated) path of a program path. Each existing component is
// replaced by the directory entry that matches it case-insensitively; components that do
// not exist are kept as written, so that the result can name a file about to be created.
// A path that starts with '/' is absolute; every other path is relative to the current
// directory.
std::string resolve_path(std::string_view program_path);
// True for a relative program path none of whose components is "..": a name taken from data
// files that may only reach below the current directory. A leading separator or a drive
// letter makes a path absolute. A lead byte without its trail byte (at the end, or before a
// byte such as "/" that no character ends in) refuses the path: the native conversion would
// make that byte a character of its own. The native form is checked as well.
bool path_stays_inside(std::string_view program_path);

// Opens for reading; -1 on failure. Reading is shared: others may read and write the file.
int file_open_read(std::string_view program_path);
// Opens for writing, creating or truncating; -1 on failure.
int file_open_write(std::string_view program_path);
bool file_exists(std::string_view program_path);
bool directory_exists(std::string_view program_path);
bool make_directory(std::string_view program_path);

// Reads up to n bytes, retrying short reads until n bytes or the end of the file; the
// number of bytes read, or -1 on an error.
int64_t file_read(int fd, void* buf, size_t n);
int64_t file_write(int fd, const void* buf, size_t n);
// lseek semantics: the new position, or -1.
int64_t file_seek(int fd, int64_t offset, int whence);
int64_t file_tell(int fd);
// The file's length, or -1.
int64_t file_length(int fd);
// Closes fd if it is open and sets it to -1, so that the number is never closed twice:
// POSIX hands a freed descriptor number to the next open at once.
void file_close(int& fd);

// Last-write time in packed DOS local time (date << 16 | time); -1 when it cannot be read
// or does not fit the DOS range (1980-2107).
int32_t file_dos_date(int fd);
int32_t file_dos_date(std::string_view program_path);
int32_t dos_date_from_time(int64_t unix_seconds);

// Native paths (UTF-8, as the system gives them): command-line arguments, the program's own
// directory, configuration values.
// Whether the directory holds a regular file whose name matches the CP932 name
// case-insensitively.
bool native_directory_has_file(const std::string& native_dir, std::string_view cp932_name);
// The absolute form of an existing directory, links resolved; the path itself otherwise.
std::string absolute_native_path(const std::string& native);
bool change_directory(const std::string& native);
// The directory of the running program, without a trailing slash; empty when unknown.
std::string program_directory();

// Whole-file helpers.
bool read_whole_file(std::string_view program_path, std::vector<uint8_t>& out);
// Replaces the file whole or not at all, so that a crash, a full disc or a failed write
// never leaves a save or settings file cut short: the bytes go to a new file in the same
// directory, which is flushed to the disc and renamed over the target's resolved native
// path (an existing file whose name differs in case is replaced, not joined by a second
// one), and the directory is flushed after the rename. An existing file's permissions are
// kept. False on any error, with one log line; a write that fails before the rename leaves
// the old file as it was and removes the new one.
bool write_whole_file(std::string_view program_path, const void* data, size_t n);

}  // namespace platform
