// Weighted contiguous shares of the contact set-up's face and triangle
// loops (contact_shares.h).
#include "contact/contact_shares.h"

#include <omp.h>

#include <algorithm>

#include "database.h"
#include "globals.h"

namespace {

// Boundaries are kept with the values they were formed for, so a refresh can tell whether they
// still hold. The counts start at -1, which no real count equals, so the first refresh forms them.
// The two pointers are kept only as addresses to compare.
struct SurfaceShares {
  int32_t team = 0;
  int64_t faces = -1, triangles = -1;
  const int32_t* ext = nullptr;
  const int32_t* triangle_face = nullptr;
  std::vector<int64_t> face_bounds, triangle_bounds;
  std::vector<uint8_t> working;
};

SurfaceShares& shares() {
  static SurfaceShares s;
  return s;
}

CsupRange share_of(const std::vector<int64_t>& bounds, int64_t n, int32_t kept_team,
                   int64_t kept_n) {
  const int32_t team = omp_get_num_threads();
  const int32_t k = omp_get_thread_num();
  // The size test also catches boundaries that were never formed. Equal shares still put each item
  // in exactly one share when the running team is not the planned one.
  if (team != kept_team || n != kept_n || static_cast<int64_t>(bounds.size()) != team + 1)
    return csup_equal_share_(n, team, k);
  return {bounds[static_cast<size_t>(k)], bounds[static_cast<size_t>(k) + 1]};
}

}  // namespace

void csup_weighted_bounds_(const uint8_t* working, int64_t n, int32_t team,
                           std::vector<int64_t>& bounds) {
  team = std::max(team, 1);
  bounds.assign(static_cast<size_t>(team) + 1, n);
  bounds[0] = 0;
  if (n <= 0) {
    bounds.assign(static_cast<size_t>(team) + 1, 0);
    return;
  }
  int64_t total = 0;
  for (int64_t i = 0; i < n; ++i) total += working[i] != 0 ? kCsupWorkWeight : 1;
  // Share k - 1 ends before the first item whose middle lies at or past
  // k / team of the total weight, so that each boundary is within half an
  // item of its target.
  int32_t k = 1;
  int64_t ahead = 0;
  // Flags 1, 0, 0, 0 and two threads give weights 16, 1, 1, 1 and total 19: item 0 gives 32 < 38,
  // item 1 gives 66 >= 38, so the shares are item 0 and items 1 to 3. A heavy item can pass
  // several targets at once, hence the inner while; shares between equal boundaries are empty.
  for (int64_t i = 0; i < n && k < team; ++i) {
    const int64_t w = working[i] != 0 ? kCsupWorkWeight : 1;
    while (k < team && (2 * ahead + w) * team >= 2 * k * total) bounds[static_cast<size_t>(k++)] = i;
    ahead += w;
  }
  while (k < team) bounds[static_cast<size_t>(k++)] = n;
}

CsupRange csup_equal_share_(int64_t n, int32_t team, int32_t k) {
  team = std::max(team, 1);
  const int64_t base = n / team, extra = n % team;
  // The first `extra` shares take one item more: 10 items over 4 threads begin at 0, 3, 6 and 8.
  const int64_t begin = k * base + std::min<int64_t>(k, extra);
  return {begin, begin + base + (k < extra ? 1 : 0)};
}

void csup_refresh_surface_shares_(int32_t team) {
  SurfaceShares& s = shares();
  const int64_t nf = ig(kFaceCount), nt = ig(kContactTriangleCount);
  const int32_t* ext = db_view(slot::ip_face_ext).data();
  const int32_t* tf = db_view(slot::ip_csup_face).data();
  // The flags in ext can change in place under the same address and count, which the comparison
  // below cannot see.
  const bool may_change = ig(kTopologyChanged) != 0 || ig(kErosionFlag) != 0;
  if (!may_change && s.team == team && s.faces == nf && s.triangles == nt && s.ext == ext &&
      s.triangle_face == tf)
    return;
  s.team = team, s.faces = nf, s.triangles = nt, s.ext = ext, s.triangle_face = tf;
  s.working.resize(static_cast<size_t>(std::max(nf, nt)));
  for (int64_t f = 0; f < nf; ++f) s.working[static_cast<size_t>(f)] = ext[f] != 0;
  csup_weighted_bounds_(s.working.data(), nf, team, s.face_bounds);
  for (int64_t t = 0; t < nt; ++t) s.working[static_cast<size_t>(t)] = ext[tf[t] - 1] != 0;
  csup_weighted_bounds_(s.working.data(), nt, team, s.triangle_bounds);
}

CsupRange csup_face_share_() {
  const SurfaceShares& s = shares();
  return share_of(s.face_bounds, ig(kFaceCount), s.team, s.faces);
}

CsupRange csup_triangle_share_() {
  const SurfaceShares& s = shares();
  return share_of(s.triangle_bounds, ig(kContactTriangleCount), s.team, s.triangles);
}
