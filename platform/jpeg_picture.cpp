#include "platform/jpeg_picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <jpeglib.h>

#include "platform/log.h"

namespace platform {

namespace {

// A file with more scans than this is a decoding-time bomb, not a picture.
constexpr int kMaxScans = 256;
// Bound of the decoder's whole-image buffers (progressive pictures), which it clears as it
// goes: a few screens' worth, so that a small file cannot make it clear gigabytes.
constexpr long kMaxDecoderMemory = 64L * 1024 * 1024;

struct ErrorTrap {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char first_warning[JMSG_LENGTH_MAX];
};

[[noreturn]] void trap_error(j_common_ptr cinfo) {
  // The library's default ends the process.
  std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

void trap_message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  // A warning: the library goes on decoding (a file cut short ends in filler). The first
  // one is kept for the log.
  ErrorTrap* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  if (cinfo->err->num_warnings++ == 0) cinfo->err->format_message(cinfo, trap->first_warning);
}

void limit_scans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    trap_error(cinfo);
}

}  // namespace

bool DecodeJpegPicture(const uint8_t* data, size_t size, const JpegLimits& limits, size_t slack, JpegPicture& out) {
  out = JpegPicture{};
  if (size == 0 || data == nullptr) return false;

  jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  trap.first_warning[0] = 0;
  jpeg_progress_mgr progress;
  // Written after setjmp and needed after a jump back, so not kept in registers.
  uint8_t* volatile pixels = nullptr;

  cinfo.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = trap_error;
  trap.mgr.emit_message = trap_message;
  if (setjmp(trap.jump)) {
    delete[] pixels;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  progress.progress_monitor = limit_scans;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) trap_error(reinterpret_cast<j_common_ptr>(&cinfo));
  // A small file may claim a huge picture: its size is checked before the decoder
  // allocates anything for it.
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > JDIMENSION(limits.max_side) ||
      cinfo.image_height > JDIMENSION(limits.max_side) ||
      int64_t(cinfo.image_width) * int64_t(cinfo.image_height) > limits.max_pixels)
    trap_error(reinterpret_cast<j_common_ptr>(&cinfo));
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);  // fails for colour spaces that do not convert to BGR (CMYK)
  if (cinfo.output_components != 3) trap_error(reinterpret_cast<j_common_ptr>(&cinfo));

  const int32_t width = int32_t(cinfo.output_width);
  const int32_t height = int32_t(cinfo.output_height);
  const int32_t stride = (width * 3 + 3) & ~3;
  const size_t bytes = size_t(stride) * size_t(height) + slack;
  // The decoder fills every line; the padding of each row and the slack are zeroed here.
  pixels = new (std::nothrow) uint8_t[bytes];
  if (pixels == nullptr) trap_error(reinterpret_cast<j_common_ptr>(&cinfo));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels + size_t(height - 1 - int32_t(cinfo.output_scanline)) * size_t(stride);
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) trap_error(reinterpret_cast<j_common_ptr>(&cinfo));
    std::memset(row + size_t(width) * 3, 0, size_t(stride - width * 3));
  }
  std::memset(pixels + size_t(stride) * size_t(height), 0, slack);
  jpeg_finish_decompress(&cinfo);
  if (trap.mgr.num_warnings > 0)
    log_line("JPEG picture decoded with " + std::to_string(trap.mgr.num_warnings) + " warning(s): " +
             trap.first_warning);
  jpeg_destroy_decompress(&cinfo);

  out.Width = width;
  out.Height = height;
  out.Stride = stride;
  out.Pixels.reset(pixels);
  out.Size = bytes;
  return true;
}

}  // namespace platform
