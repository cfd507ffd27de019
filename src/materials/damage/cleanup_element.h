// Element clean-up ("CLEANUP_ELEMENT"): the per-command worker of the
// per-cycle test (the entry cleanup_element_ is in materials_entry.h).
#pragma once

#include <cstdint>

// Tests every listed element of command c (1-based) with its clean-up
// function and removes those for which it is positive (erosion code 6);
// elements already removed are passed over.
void cleanup_element_1_(int32_t c);
