// Late set-up of node splitting, once normals, exterior flags and the
// constraint lists of higher-order nodes exist: one normal per split node,
// the constraint weights of higher-order nodes on faces whose partner has a
// lower order, crack-tip flags of split nodes already at a slit's front,
// threshold increments and the cohesive data of partner faces.
#include <cstdint>
#include <span>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "model/build/build_placeholders.h"
#include "node_splitting.h"
#include "numerics.h"

namespace {

// Material types whose cohesive strength is word 12 or word 13.
constexpr int32_t kCohesiveType21 = 21;
constexpr int32_t kCohesiveType34 = 34;
// For unit normals this accepts directions within about 26 degrees of exactly opposite, so the two
// sides of a slit need not be perfectly parallel.
constexpr double kFacingDot = -0.9;

// Faces count from 1 and take six words each, the type in the fifth: face 2 reads word 11. Face 0
// would give word -1, so callers rule it out first.
int32_t face_type(int32_t f) {
  return db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
}

constexpr double k3 = 1.0 / 3.0, k23 = 2.0 / 3.0, k9 = 1.0 / 9.0, k29 = 2.0 / 9.0, k49 = 4.0 / 9.0;

// The weight row of the k-th higher-order node of a face of the type; empty
// for other types.
std::vector<double> weight_row(int32_t type, int32_t k) {
  // The weights of each row sum to 1, so a constrained node follows a rigid shift of the face
  // exactly.
  switch (type) {
    case 3:
      return {0.0, 0.5, 0.5};
    case 4:
      if (k <= 4) return {0.0, 0.5, 0.5};
      return {0.0, 0.25, 0.25, 0.25, 0.25, 0.0, 0.0, 0.0, 0.0};
    case 5:
      // This test has to precede the parity test: 7 is odd and would otherwise get the two-thirds,
      // one-third row of an edge node.
      if (k == 7) return {0.0, k3, k3, k3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
      return k % 2 == 1 ? std::vector<double>{0.0, k23, k3, 0.0}
                        : std::vector<double>{0.0, k3, k23, 0.0};
    case 6: {
      if (k <= 8)
        return k % 2 == 1 ? std::vector<double>{0.0, k23, k3, 0.0}
                          : std::vector<double>{0.0, k3, k23, 0.0};
      // Products of the one-third and two-thirds weights in two directions: 4/9 for the nearest
      // corner, 2/9 for its two neighbours, 1/9 for the opposite one. Valid for k from 9 to 12
      // only.
      static constexpr double kInner[4][4] = {
          {k49, k29, k9, k29}, {k29, k49, k29, k9}, {k9, k29, k49, k29}, {k29, k9, k29, k49}};
      std::vector<double> row(16, 0.0);
      for (int i = 0; i < 4; ++i) row[i] = kInner[k - 9][i];
      return row;
    }
    default:
      return {};
  }
}

}  // namespace

void node_splitting_3b_() {
  const int32_t n = split::count();
  for (int32_t s = 1; s <= n; ++s) {
    double sum[3] = {0.0, 0.0, 0.0};
    // The sum runs over records, so a node that several records share counts once for each. It
    // must be complete before the second loop overwrites the normals it reads.
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
      const int64_t q = split::field(r, split::kNode);
      for (int k = 0; k < 3; ++k) sum[k] += db_at(slot::ip_node_norm, 3 * (q - 1) + k + 1);
    }
    double length = 0.0;
    normalize_(sum, length);
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
      const int64_t q = split::field(r, split::kNode);
      for (int k = 0; k < 3; ++k) db_at(slot::ip_node_norm, 3 * (q - 1) + k + 1) = sum[k];
    }
  }
}

void init_node_splitting_7_() {
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t g = split::face_neigh(f);
    // The test for no partner comes first because face_type cannot take 0. Of two partners only
    // the one with the higher type number passes; equal types need no weights here.
    if (g == 0 || face_type(g) >= face_type(f)) continue;
    const int32_t type = face_type(f);
    if (type < 3 || type > 6) continue;
    const int32_t first = db_at(slot::ip_face_4, f), end = db_at(slot::ip_face_4, f + 1);
    for (int32_t j = first; j < end; ++j) {
      const int32_t node = db_at(slot::ip_face_5, j);
      // The position in the face's node list picks the row, so that order matters: the seventh
      // entry of a type 5 face must be its centre node.
      const std::vector<double> row = weight_row(type, j - first + 1);
      const int32_t start = db_at(slot::ip_icon1, node);
      // Overwrites weights in place from the node's start offset, so the list must already have
      // room for the whole row.
      for (size_t i = 0; i < row.size(); ++i)
        db_at(slot::ip_rcon2, start + static_cast<int64_t>(i)) = row[i];
    }
  }
}

void init_node_splitting_8_() {
  const int32_t n = split::count();
  auto exterior = [](int32_t f) { return f != 0 && db_at(slot::ip_face_ext, f) != 0; };
  auto normal = [](int32_t f) { return &db_at(slot::ip_face_norm, 3LL * (f - 1) + 1); };
  for (int32_t s = 1; s <= n; ++s) {
    const int32_t first = split::ptr(s), end = split::ptr(s + 1);
    // With fewer than two records there is nothing to compare, and the stored tip value is left as
    // it was.
    if (end - first < 2) continue;
    int32_t tip = 0;
    for (int32_t r = first; r < end && tip == 0; ++r)
      for (int a = 0; a < 3 && tip == 0; ++a) {
        const int32_t e = split::field(r, split::kFaceFirst + a);
        if (!exterior(e)) continue;
        // Starting at the second record loses no pair of different records: the dot product is
        // symmetric and the first record already has its turn as r.
        for (int32_t r2 = first + 1; r2 < end && tip == 0; ++r2)
          for (int b = 0; b < 3; ++b) {
            const int32_t h = split::field(r2, split::kFaceFirst + b);
            if (exterior(h) && dot_(normal(e), normal(h)) < kFacingDot) tip = 1;
          }
      }
    // All records of the split node get the same value, and a 0 clears an earlier flag.
    for (int32_t r = first; r < end; ++r) split::field(r, split::kTip) = tip;
  }
}

void init_node_splitting_9_() {
  const int32_t n = split::count();
  for (int32_t s = 1; s <= n; ++s) {
    const int32_t r = split::ptr(s);
    // The first record's element supplies the material for the whole split node, even if other
    // records have different ones.
    const int32_t m =
        element_mat_id_(split::field(r, split::kElement), split::field(r, split::kClass));
    const double increment = m > 0 ? split::mat_parm(m, split::kParmSplitIncrement) : 0.0;
    // The stored increment is never zero: a missing material or a zero parameter becomes 1.0.
    split::rdata(s, split::kThresholdIncrement) = increment == 0.0 ? 1.0 : increment;
  }
}

void init_node_splitting_csoft_() {
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    if (split::face_neigh(f) == 0) continue;
    const int32_t j = db_at(slot::ip_face_2, f);
    // Goes on only when the face has exactly one entry: offsets 7 and 8 pass, 7 and 9 do not.
    // Entry 7 then holds its element and class in words 13 and 14.
    if (db_at(slot::ip_face_2, f + 1) != j + 1) continue;
    const int32_t e = db_at(slot::ip_face_3, 2LL * j - 1), c = db_at(slot::ip_face_3, 2LL * j);
    const int32_t m = element_mat_id_(e, c);
    if (m < 1) continue;
    const int32_t type = element_mat_type_(e, c);
    // Zero marks a material without cohesive strength; such faces keep their softening data
    // untouched.
    int32_t strength = 0;
    if (type == kCohesiveType21) strength = split::kParmStrength21;
    if (type == kCohesiveType34) strength = split::kParmStrength34;
    if (strength == 0) continue;
    // Five words per face, of which the first two are set here: face 3 fills words 11 and 12.
    db_at(slot::ip_split_csoft, 5LL * (f - 1) + 1) = split::mat_parm(m, split::kParmCohesiveEnergy);
    db_at(slot::ip_split_csoft, 5LL * (f - 1) + 2) = split::mat_parm(m, strength);
    ig(kCohesiveSoftening) = 1;
  }
}
