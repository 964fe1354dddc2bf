#pragma once
// Little-endian field access for the data formats. Every format is read and written at
// explicit offsets through these, never by copying a struct.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

inline uint8_t rd_u8(const uint8_t* p) { return p[0]; }
inline uint16_t rd_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t rd_i16(const uint8_t* p) { return int16_t(rd_u16(p)); }
inline uint32_t rd_u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t rd_i32(const uint8_t* p) { return int32_t(rd_u32(p)); }

inline void wr_u8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void wr_u16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void wr_i16(uint8_t* p, int16_t v) { wr_u16(p, uint16_t(v)); }
inline void wr_u32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void wr_i32(uint8_t* p, int32_t v) { wr_u32(p, uint32_t(v)); }

// Appending writers for building files in memory (tools and save blocks).
template <class Bytes>
inline void put_u8(Bytes& b, uint8_t v) { b.push_back(v); }
template <class Bytes>
inline void put_u16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
template <class Bytes>
inline void put_u32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
template <class Bytes>
inline void put_i16(Bytes& b, int16_t v) { put_u16(b, uint16_t(v)); }
template <class Bytes>
inline void put_i32(Bytes& b, int32_t v) { put_u32(b, uint32_t(v)); }
template <class Bytes>
inline void put_bytes(Bytes& b, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  b.insert(b.end(), p, p + n);
}

}  // namespace platform
