// Contiguous per-thread shares of the set-up's surface loops. Those loops
// run over all faces or all contact triangles, but only the items on
// exterior faces do work; in a model whose exterior faces cluster in parts
// of the numbering, equal shares of the items are far from equal shares of
// the work. The shares here split each loop into one contiguous range per
// thread of about the same weight (a working item weighs as much as
// kCsupWorkWeight idle ones), so each thread keeps a run of neighbouring
// items. Every item writes only its own slots, so any split gives the same
// results.
//
// The boundaries are formed on one thread outside the set-up's team
// (csup_refresh_surface_shares_) and kept until the exterior set, the item
// counts or the team size change; a team of another size, or items of
// another count, take equal contiguous shares instead.
#pragma once

#include <cstdint>
#include <vector>

// Weight of a working item against an idle one (a flag test).
inline constexpr int64_t kCsupWorkWeight = 16;

// A thread's items begin .. end - 1 (0-based).
struct CsupRange {
  int64_t begin = 0, end = 0;
};

// Boundaries of team contiguous shares of items 0 .. n - 1 into bounds
// (team + 1 entries, bounds[0] = 0, bounds[team] = n): share k is
// bounds[k] .. bounds[k + 1] - 1 and takes about 1 / team of the total
// weight, item i weighing kCsupWorkWeight when working[i] is non-zero and
// 1 otherwise.
void csup_weighted_bounds_(const uint8_t* working, int64_t n, int32_t team,
                           std::vector<int64_t>& bounds);

// Share k of team equal contiguous shares of n items.
CsupRange csup_equal_share_(int64_t n, int32_t team, int32_t k);

// Forms the face and triangle shares of the model for a team of team
// threads when the exterior set may have changed (erosion, a topology
// change) or the counts, the arrays or the team size differ from those of
// the kept shares. Called by one thread outside any team that reads them.
void csup_refresh_surface_shares_(int32_t team);

// This thread's share of the faces / of the contact triangles in the team
// that runs the calling loop.
CsupRange csup_face_share_();
CsupRange csup_triangle_share_();
