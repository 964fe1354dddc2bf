#pragma once
// DecodeTX0: the decoder of the TX0 stream, the byte-oriented LZ scheme of "BC" pictures and
// of the scenario's compressed movies. Besides literal runs and back references it has
// references into the row above and two rows above, with a small horizontal offset.
//
// Stream: "TX0", the version digit '4', the row pitch P and the row count R (signed 16-bit
// each), the first two output bytes, then instructions until P x R bytes are produced.
#include <cstddef>
#include <cstdint>

constexpr size_t kTX0HeaderSize = 10;
constexpr size_t kTX0HdrMagic = 0, kTX0HdrVersion = 3, kTX0HdrPitch = 4, kTX0HdrRows = 6, kTX0HdrBytes = 8;
constexpr uint8_t kTX0Version = 0x34;

// Results other than the output size N. The first two are those of stored data; the others
// are this decoder's own answers to malformed streams, which it stops on before reading or
// writing out of bounds.
enum : int32_t {
  kTX0BadMagic = -1,         // not "TX0"; nothing written
  kTX0BadVersion = 0,        // not version '4'; nothing written
  kTX0BadGeometry = -2,      // P or R not positive, or N larger than the capacity; nothing written
  kTX0InputEnd = -3,         // the stream ended before N bytes were produced
  kTX0BadReference = -4,     // a copy reads before output[0] or past the capacity
  kTX0OutputOverflow = -5,   // an instruction would write past the capacity
};

// The geometry a stream declares, without decoding it; false when the header is cut short
// or the magic or version is wrong.
bool ReadTX0Geometry(const uint8_t* src, size_t src_size, int32_t& pitch, int32_t& rows);

// Decodes src_size bytes of stream into dst, which holds dst_capacity bytes (the two do not
// overlap). Returns N = P x R on success; the last instruction may write past N (up to 254
// bytes), which is success as long as it stays within the capacity. Every copy runs byte by
// byte in increasing order, so a source that overlaps the bytes being written repeats them;
// with a pitch below 8 a row reference can read bytes not yet produced, as dst holds them.
int32_t DecodeTX0(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_capacity);
