#pragma once
#include <cstdint>

// A rectangle of four integers; whether right and bottom are inclusive is each user's.
struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
