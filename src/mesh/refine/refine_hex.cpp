// Hexahedron refinement: every selected eight-node hexahedron is divided into
// cr x cs x ct children on a structured lattice of its local directions; new
// nodes near the model surface move towards the curved surface that the
// corner curvature vectors describe.
#include <cmath>
#include <cstdlib>

#include "keyword_ids.h"
#include "messages.h"
#include "numerics.h"
#include "refine.h"

namespace refine {

namespace {

// Faces meeting at each corner.
constexpr int kLocalFace[8][3] = {{1, 3, 5}, {2, 3, 5}, {2, 4, 5}, {1, 4, 5},
                                  {1, 3, 6}, {2, 3, 6}, {2, 4, 6}, {1, 4, 6}};

// Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos would
// give NaN, so the ends are cut off first.
double angle_of(double d) {
  if (d >= 1.0) return 0.0;
  if (d <= -1.0) return 3.141592653589793;
  return std::acos(d);
}

// The eight weights sum to 1 for r, s and t from -1 to 1. On a face or edge the corners away from
// it get exactly 0, which the comparisons with 0.0 in this file rely on.
void trilinear(double r, double s, double t, double* n) {
  const double rs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  for (int c = 0; c < 8; ++c)
    n[c] = (1 + rs[c][0] * r) * (1 + rs[c][1] * s) * (1 + rs[c][2] * t) / 8.0;
}

// The code is stored as a real number in the node record; a value that rounds to something outside
// 0 to 7 counts as 0.
int code_of(double v) {
  const int c = static_cast<int>(std::lround(v));
  return c >= 0 && c <= 7 ? c : 0;
}

}  // namespace

// An axis flag survives only if each corner with a non-zero weight has it. Corners with flags
// 1,1,0 and 1,0,0 leave 1,0,0, which is entry 1 of kJbc.
int32_t common_code(const Refinement& r, const NewNode& n) {
  int bits[3] = {1, 1, 1};
  for (int c = 0; c < 8; ++c) {
    if (n.weight[c] == 0.0 || n.corner[c] == 0) continue;
    const int cc = code_of(r.node[r.position(n.corner[c])][3]);
    for (int a = 0; a < 3; ++a) bits[a] = std::min(bits[a], kIbc[cc][a]);
  }
  return kJbc[bits[0] + 2 * bits[1] + 4 * bits[2]];
}

// Runs after the face table, the curvature vectors and the keep flags exist. For each selected
// hexahedron it fixes the three division counts, records them on the faces for the interface step,
// then appends new nodes and children. Node numbers above highest_node are provisional until the
// driver has merged the nodes.
void split_element_hex_(Refinement& r) {
  const int32_t elements = static_cast<int32_t>(r.hex.size()) - 1;
  std::vector<int32_t> lattice;
  std::vector<Vec3> shift_of;
  for (int32_t k = 1; k <= elements; ++k) {
    Settings& set = r.hex_set[k];
    const Element& el = r.hex[k];
    const int32_t n = set.level[0], nt = set.level[1];
    if (n <= 1) continue;
    const double theta = set.angle;
    Quad pos{};
    int32_t cpos[8];
    const double* x[8];
    for (int c = 0; c < 8; ++c) {
      cpos[c] = r.position(el.node[c]);
      x[c] = r.xyz_of_position(cpos[c]);
    }
    // 1. Corner curvature cut at the element's angle limit.
    double ac[8];
    Vec3 vc[8];
    for (int c = 0; c < 8; ++c) {
      ac[c] = r.curvature_angle[cpos[c]];
      vc[c] = r.curvature_vector[cpos[c]];
      // A corner that bends more than the limit is treated as a sharp edge: with a zero vector it
      // gets no corner face below and adds nothing to the surface shift.
      if (std::abs(ac[c]) > theta) {
        ac[c] = 0.0;
        vc[c] = Vec3{};
      }
    }
    // 2.-3. Face states, normals and curved-face flags.
    int sf[6], gf[6];
    Vec3 nf[6];
    Quad fq[6];
    for (int f = 0; f < 6; ++f) {
      for (int j = 0; j < 4; ++j) fq[f][j] = cpos[kHexFace[f][j] - 1];
      // The check gets a copy, so fq keeps the corner order that the normal and the face lookup
      // use.
      pos = fq[f];
      sf[f] = external_face_check_(pos, el.part, r.faces);
      if (sf[f] == -1)
        error1_(kKeywordElementSolid, k, 1, 0, kMsgBadConnectivityAtElement, 1, el.id, 0, 0);
      face_normal_(fq[f], r.node, nf[f].data());
      // gf starts as the number of corners whose curvature vector lies within half the limit of
      // the face normal and is then reduced to a flag: one such corner is enough for 1. Interior
      // faces end at 0.
      gf[f] = 4;
      for (int j = 0; j < 4; ++j) {
        const Vec3& u = r.curvature_vector[fq[f][j]];
        if (angle_of(dot_(u.data(), nf[f].data())) > theta / 2) --gf[f];
      }
      gf[f] = std::min(gf[f], 1);
      if (sf[f] == 0) gf[f] = 0;
    }
    // 4. Thicknesses and directions between the centroids of opposite faces.
    double h[3];
    Vec3 e[3];
    for (int d = 0; d < 3; ++d) {
      for (int a = 0; a < 3; ++a) {
        double lo = 0.0, hi = 0.0;
        for (int j = 0; j < 4; ++j) {
          lo += x[kHexFace[2 * d][j] - 1][a] / 4.0;
          hi += x[kHexFace[2 * d + 1][j] - 1][a] / 4.0;
        }
        e[d][a] = hi - lo;
      }
      normalize_(e[d].data(), h[d]);
    }
    // 5. Counts.
    int32_t cnt[3] = {n, n, n};
    // With two or more exterior faces, the thickness level goes to the thinnest direction that is
    // exterior on both sides. For n = 4, nt = 2 and thicknesses 5, 5, 0.5 with only the last pair
    // exterior, the counts are 4, 4, 2. With fewer exterior faces, the flagged keep directions
    // stay whole.
    if (nt != 0) {
      int exterior = 0;
      for (int f = 0; f < 6; ++f) exterior += sf[f] == 1 ? 1 : 0;
      if (exterior <= 1) {
        for (int d = 0; d < 3; ++d)
          if (set.keep[d] != 0) cnt[d] = 1;
      } else {
        int best = -1;
        for (int d = 0; d < 3; ++d)
          if (sf[2 * d] == 1 && sf[2 * d + 1] == 1 && (best < 0 || h[d] < h[best])) best = d;
        if (best < 0) error1_(kKeywordRefine, 0, 1, 5, kMsgRefineThickNotAllowed, 1, el.id, 0, 0);
        cnt[best] = nt;
      }
    }
    // 6. Direction filter: a direction that lies mostly along excluded axes stays whole.
    const int dir = set.direction >= 0 && set.direction <= 7 ? set.direction : 0;
    // e has unit length, so q is the squared share of the direction along the admitted axes. A
    // direction of (0.8, 0.6, 0) with the second axis excluded gives 0.64 and stays whole.
    for (int d = 0; d < 3; ++d) {
      double q = 0.0;
      for (int a = 0; a < 3; ++a)
        if (kIbc[dir][a] == 0) q += e[d][a] * e[d][a];
      if (q < 0.9) cnt[d] = 1;
    }
    // 7. Minimum length.
    const double min_length = set.min_length == 0.0 ? 1e-20 : set.min_length;
    for (int d = 0; d < 3; ++d)
      if (h[d] < min_length) cnt[d] = 1;
    // 8.-9. Final counts and face divisions.
    const int32_t cr = cnt[0], cs = cnt[1], ct = cnt[2];
    set.level = {cr, cs, ct};
    int32_t fid[6];
    for (int f = 0; f < 6; ++f) {
      fid[f] = find_face_id_(fq[f], r.faces);
      // a and b are the counts along the two directions that span the face. They are stored in
      // ascending order because a neighbour may number its directions differently: 4 by 2 and 2 by
      // 4 both become 2, 4.
      const int32_t a = f < 2 ? cs : cr, b = f < 4 ? ct : cs;
      if (fid[f] != 0) r.faces.split[fid[f]] = {std::min(a, b), std::max(a, b)};
    }
    // 10. Lattice.
    const int32_t mr = cr + 1, ms = cs + 1, mt = ct + 1;
    auto at = [&](int32_t i, int32_t j, int32_t l) {
      return static_cast<size_t>(i - 1) +
             static_cast<size_t>(mr) * (static_cast<size_t>(j - 1) +
                                        static_cast<size_t>(ms) * static_cast<size_t>(l - 1));
    };
    const size_t points = static_cast<size_t>(mr) * ms * mt;
    lattice.assign(points, 0);
    shift_of.assign(points, Vec3{});
    const int32_t ci[8][3] = {{1, 1, 1},  {mr, 1, 1},  {mr, ms, 1},  {1, ms, 1},
                              {1, 1, mt}, {mr, 1, mt}, {mr, ms, mt}, {1, ms, mt}};
    for (int c = 0; c < 8; ++c) lattice[at(ci[c][0], ci[c][1], ci[c][2])] = el.node[c];
    // Step 12 finds this element's new nodes again by counting on from here.
    const int32_t mark = r.new_node_count();
    bool any_exterior = false;
    for (int f = 0; f < 6; ++f) any_exterior = any_exterior || sf[f] == 1;
    // Corner face: the face at each corner most aligned with its cut vector.
    int fc[8];
    for (int c = 0; c < 8; ++c) {
      fc[c] = 0;
      double best = 0.0;
      for (int j = 0; j < 3; ++j) {
        const int f = kLocalFace[c][j];
        const double d = std::abs(dot_(vc[c].data(), nf[f - 1].data()));
        if (d > best) {
          best = d;
          fc[c] = f;
        }
      }
    }
    // Returns how many faces the lattice point lies on: 0 inside, 1 on a face, 2 on an edge, 3 at
    // a corner. Each direction has at least two lattice planes, so no point lies on two opposite
    // faces.
    auto bounds = [&](int32_t i, int32_t j, int32_t l, bool* on) {
      on[0] = i == 1;
      on[1] = i == mr;
      on[2] = j == 1;
      on[3] = j == ms;
      on[4] = l == 1;
      on[5] = l == mt;
      int m = 0;
      for (int f = 0; f < 6; ++f) m += on[f] ? 1 : 0;
      return m;
    };
    // 11. Node creation.
    for (int32_t i = 1; i <= mr; ++i)
      for (int32_t j = 1; j <= ms; ++j)
        for (int32_t l = 1; l <= mt; ++l) {
          bool on[6];
          const int m = bounds(i, j, l, on);
          if (m == 3) continue;
          const double rr = 2.0 * (i - 1) / cr - 1.0, ss = 2.0 * (j - 1) / cs - 1.0,
                       tt = 2.0 * (l - 1) / ct - 1.0;
          double w[8];
          trilinear(rr, ss, tt, w);
          double p[3] = {};
          for (int c = 0; c < 8; ++c)
            for (int a = 0; a < 3; ++a) p[a] += w[c] * x[c][a];
          // The constraint code shared by the corners that span the node.
          int bits[3] = {1, 1, 1};
          for (int c = 0; c < 8; ++c) {
            if (w[c] == 0.0) continue;
            const int cc = code_of(r.node[cpos[c]][3]);
            for (int a = 0; a < 3; ++a) bits[a] = std::min(bits[a], kIbc[cc][a]);
          }
          NewNode nn;
          nn.code = kJbc[bits[0] + 2 * bits[1] + 4 * bits[2]];
          // Surface shift.
          double avg[3] = {};
          int used = 0;
          for (int c = 0; c < 8; ++c)
            if (w[c] > 0.001) {
              for (int a = 0; a < 3; ++a) avg[a] += r.curvature_vector[cpos[c]][a];
              ++used;
            }
          for (double& v : avg) v /= std::max(used, 1);
          // For unit vectors this asks that more than about half of the spanning corners carry one
          // and that they agree. If only the four corners of one face do, a node on that face
          // averages 1 and moves, while an inside node averages 0.5 and does not.
          if (std::sqrt(dot_(avg, avg)) > 0.55) {
            double shift[3] = {};
            for (int c = 0; c < 8; ++c) {
              if (fc[c] == 0 || w[c] == 0.0) continue;
              const double* nc = nf[fc[c] - 1].data();
              double d[3] = {p[0] - x[c][0], p[1] - x[c][1], p[2] - x[c][2]};
              const double dn = dot_(d, nc);
              for (int a = 0; a < 3; ++a) d[a] -= dn * nc[a];
              double lambda = 0.0;
              normalize_(d, lambda);
              // sigma is the slope of the corner's vector towards the node, measured in the plane
              // of the corner face. It is negative where the vector leans away, which moves the
              // node outwards. With w = 0.5, sigma = -0.1 and lambda = 2 this corner adds 0.05 of
              // its vector.
              const double sigma = dot_(vc[c].data(), d);
              if (std::abs(sigma) < ac[c])
                for (int a = 0; a < 3; ++a) shift[a] -= vc[c][a] * (0.5 * w[c] * sigma * lambda);
            }
            if (!any_exterior) shift[0] = shift[1] = shift[2] = 0.0;
            for (int a = 0; a < 3; ++a) {
              shift_of[at(i, j, l)][a] = shift[a];
              p[a] += shift[a];
            }
            // A node inside a face that passed the curvature test flags the face as curved, even
            // if the corner test above had cleared it.
            if (m == 1)
              for (int f = 0; f < 6; ++f)
                if (on[f]) gf[f] = 1;
          }
          r.widen_box(p);
          for (int a = 0; a < 3; ++a) nn.xyz[a] = p[a];
          for (int c = 0; c < 8; ++c) {
            nn.weight[c] = w[c];
            nn.corner[c] = el.node[c];
          }
          int slot = 0;
          for (int f = 0; f < 6 && slot < 2; ++f)
            if (on[f]) nn.face[slot++] = fid[f];
          lattice[at(i, j, l)] = r.add_node(nn);
        }
    // 12. Interior shift: the normal part of each curved face's surface
    // shift fades linearly to the opposite face.
    if (theta != 0.0) {
      // q has to stay in step with step 11: the loops have the same order and skip the same
      // corners, and each add_node call there must have appended one node.
      int32_t q = mark;
      for (int32_t i = 1; i <= mr; ++i)
        for (int32_t j = 1; j <= ms; ++j)
          for (int32_t l = 1; l <= mt; ++l) {
            bool on[6];
            if (bounds(i, j, l, on) == 3) continue;
            ++q;
            const double rr = 2.0 * (i - 1) / cr - 1.0, ss = 2.0 * (j - 1) / cs - 1.0,
                         tt = 2.0 * (l - 1) / ct - 1.0;
            const double wf[6] = {(1 - rr) / 2, (1 + rr) / 2, (1 - ss) / 2,
                                  (1 + ss) / 2, (1 - tt) / 2, (1 + tt) / 2};
            const size_t foot[6] = {at(1, j, l),  at(mr, j, l), at(i, 1, l),
                                    at(i, ms, l), at(i, j, 1),  at(i, j, mt)};
            for (int f = 0; f < 6; ++f) {
              // Nodes on the face itself already had their shift in step 11. For the others the
              // shift at the foot point is scaled by wf: with cr = 4 and i = 2, rr is -0.5, so
              // face 0 counts 0.75 and face 1 counts 0.25.
              if (sf[f] != 1 || gf[f] == 0 || on[f]) continue;
              const Vec3& c = shift_of[foot[f]];
              const double cn = dot_(c.data(), nf[f].data());
              for (int a = 0; a < 3; ++a) r.new_node[q].xyz[a] += nf[f][a] * cn * wf[f];
            }
          }
    }
    // 13. Children; the first takes the parent's record.
    for (int32_t a = 1; a <= cr; ++a)
      for (int32_t b = 1; b <= cs; ++b)
        for (int32_t c = 1; c <= ct; ++c) {
          Child ch{};
          const bool first = a == 1 && b == 1 && c == 1;
          // The first child carries the index k of its parent, not an ID. The others get numbers
          // above highest_element, which is how the driver tells a replaced record from a new one
          // before it assigns final IDs.
          ch[0] = first ? k : r.highest_element + r.child_count() + 1;
          ch[1] = el.part;
          // The corners follow the same local order as the parent's, so each child keeps its
          // orientation.
          const int32_t idx[8][3] = {
              {a, b, c},     {a + 1, b, c},     {a + 1, b + 1, c},     {a, b + 1, c},
              {a, b, c + 1}, {a + 1, b, c + 1}, {a + 1, b + 1, c + 1}, {a, b + 1, c + 1}};
          for (int v = 0; v < 8; ++v) ch[2 + v] = lattice[at(idx[v][0], idx[v][1], idx[v][2])];
          r.child.push_back(ch);
        }
  }
}

}  // namespace refine
