#pragma once
// Mounted optical discs, in place of the CD-ROM drive letters: the mount points of the
// file systems of type iso9660 and udf in the mount table (/proc/self/mountinfo).
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The mount points of optical file systems in a mountinfo text, native paths in byte order
// of the path. Mount points are unescaped (the table writes space, tab, newline and
// backslash as \ooo); malformed lines are skipped.
std::vector<std::string> optical_mount_points(std::string_view mountinfo);
// This process's mount table; empty when it cannot be read.
std::string read_mountinfo();

}  // namespace platform
