// The fragment search: the parts of the solid mesh that hang together
// through shared corner nodes or through split copies still in one copy group.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int32_t kFragmentMode = 0;  // the broken fragments at a result frame
inline constexpr int32_t kGroupMode = 1;     // node groups of masked elements (petrify)

// Numbers the fragments of the solids whose nodes have mask 0 and fills the
// fragment arrays and the fragment count. In group mode elements with a node
// of mask 1 join nothing, and result (one entry per node, may be the mask
// itself) receives every node's group number, 0 for none. The mask is read
// before anything is written.
void node_splitting_fragment_distribution_zek_(std::span<const int32_t> mask, int32_t mode,
                                               std::span<int32_t> result);
