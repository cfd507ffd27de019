#include "output/restart/check_value.h"

#include <lzma.h>

// liblzma's CRC-32 is this polynomial with the same initial and final value,
// and it continues from the value it returned before.
void CheckValue::add(const void* data, size_t bytes) {
  value_ = lzma_crc32(static_cast<const uint8_t*>(data), bytes, value_);
}
