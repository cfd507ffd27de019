// Late material set-ups of the model build.
#include "materials_entry.h"

// placeholder: no material opens cracks yet, so the crack list is empty.
void init_crack_list_(int32_t& cracked, int32_t& entries, int32_t pass) {
  cracked = entries = 0;
}
