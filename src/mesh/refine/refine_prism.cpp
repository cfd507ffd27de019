// Prism refinement: the triangle is divided with an even level b into three
// corner quadrilaterals of (b/2) x (b/2) cells, the axis into a layers, and
// every cell of every layer becomes a hexahedron; with an undivided triangle
// the prism becomes a stack of a prisms. Child corners are found among the
// prism's own new nodes by their corner weights.
#include <cmath>

#include "keyword_ids.h"
#include "messages.h"
#include "refine.h"

namespace refine {

namespace {

// Corner slots (0-based, corner order c1..c6) of the triangle corners 1, 2, 5
// and of the corners above them 4, 3, 6.
constexpr int kBottom[3] = {0, 1, 4};  // c1, c2, c5
constexpr int kTop[3] = {3, 2, 5};     // c4, c3, c6

double fraction(int32_t a, int32_t b) {
  return static_cast<double>(static_cast<float>(a) / static_cast<float>(b));
}

// Six corner weights from the bottom weight and the triangle weights of
// c1, c2, c5 (indices 0, 1, 2 of beta).
std::array<double, 6> corner_weights(double omega, const double* beta) {
  std::array<double, 6> w{};
  for (int t = 0; t < 3; ++t) {
    w[kBottom[t]] = omega * beta[t];
    w[kTop[t]] = (1.0 - omega) * beta[t];
  }
  return w;
}

// Triangle weights of a point of the corner quadrilateral (P, Q, R), given as
// triangle indices 0 (c1), 1 (c2), 2 (c5).
void quad_point(int p, int q, int rr, double alpha, double gamma, double* beta) {
  const double br = gamma * (1.0 - 2.0 * alpha / 3.0);
  beta[rr] = br;
  beta[q] = alpha * (1.0 - br);
  beta[p] = (1.0 - alpha) * (1.0 - br);
}

class PrismSplit {
 public:
  PrismSplit(Refinement& r, int32_t k) : r_(r), k_(k), el_(r.prism[k]) {}

  void add_node(double omega, const double* beta, int32_t f1, int32_t f2) {
    const auto w = corner_weights(omega, beta);
    split_element_prism_node_coordinate_(w, f1, f2);
  }

  void split_element_prism_node_coordinate_(const std::array<double, 6>& w, int32_t f1,
                                            int32_t f2) {
    NewNode nn;
    for (int c = 0; c < 6; ++c) {
      nn.weight[c] = w[c];
      nn.corner[c] = el_.node[c];
      const double* x = r_.xyz_of(el_.node[c]);
      for (int a = 0; a < 3; ++a) nn.xyz[a] += w[c] * x[a];
    }
    nn.face = {f1, f2};
    nn.code = common_code(r_, nn);
    r_.add_node(nn);
  }

  void split_element_prism_add_nodes_(const int32_t* fid, int32_t b, int32_t a) {
    const int32_t F1 = fid[0], F2 = fid[1], F3 = fid[2], F4 = fid[3], F5 = fid[4];
    for (int32_t i = 1; i <= a + 1; ++i) {
      const double omega = 1.0 - fraction(i - 1, a);
      const int32_t cap = i == 1 ? F4 : i == a + 1 ? F5 : 0;
      if (b >= 2) {
        // Edges c1->c5, c5->c2, c2->c1 (triangle indices 0 -> 2, 2 -> 1, 1 -> 0).
        const int from[3] = {0, 2, 1}, to[3] = {2, 1, 0};
        const int32_t side[3] = {F3, F2, F1};
        for (int e = 0; e < 3; ++e)
          for (int32_t j = 1; j <= b - 1; ++j) {
            const double h = fraction(j, b);
            double beta[3] = {};
            beta[from[e]] = 1.0 - h;
            beta[to[e]] = h;
            add_node(omega, beta, cap != 0 ? cap : side[e], 0);
          }
        const double third[3] = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
        add_node(omega, third, cap, 0);
      }
      if (b >= 4) {
        // Medians from the edge midpoints towards the opposite corners.
        const int toward[3] = {1, 0, 2};  // c2, c1, c5
        for (int m = 0; m < 3; ++m)
          for (int32_t j = 1; j <= b / 2 - 1; ++j) {
            const double o = 2.0 * j / (3.0 * b);
            double beta[3];
            for (int t = 0; t < 3; ++t) beta[t] = t == toward[m] ? o : (1.0 - o) / 2.0;
            add_node(omega, beta, cap, 0);
          }
        // Interior nodes of the corner quadrilaterals (c1, c5, c2), (c5, c2, c1), (c2, c1, c5).
        const int quads[3][3] = {{0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
        for (const auto& q : quads)
          for (int32_t m = 1; m <= b / 2 - 1; ++m)
            for (int32_t e = 1; e <= b / 2 - 1; ++e) {
              double beta[3];
              quad_point(q[0], q[1], q[2], fraction(e, b), fraction(m, b), beta);
              add_node(omega, beta, cap, 0);
            }
      }
      if (i <= a - 1) {
        const double w = 1.0 - fraction(i, a);
        const int line[3] = {0, 2, 1};  // c1-c4, c5-c6, c2-c3
        const int32_t faces[3][2] = {{F3, F1}, {F2, F3}, {F1, F2}};
        for (int l = 0; l < 3; ++l) {
          double beta[3] = {};
          beta[line[l]] = 1.0;
          add_node(w, beta, faces[l][0], faces[l][1]);
        }
      }
    }
  }

  // List position (from mark + 1) of the node whose weights are closest.
  int32_t split_element_prism_add_elements_scan_(const std::array<double, 6>& w, int32_t first,
                                                 int32_t last) const {
    double best = 1e20;
    int32_t at = 0;
    for (int32_t q = first; q <= last; ++q) {
      double d = 0.0;
      for (int c = 0; c < 6; ++c) d += std::abs(r_.new_node[q].weight[c] - w[c]);
      if (d < best) {
        best = d;
        at = q;
      }
    }
    return at;
  }

  int32_t lookup(double omega, const double* beta) const {
    const int32_t q = split_element_prism_add_elements_scan_(corner_weights(omega, beta), mark_ + 1,
                                                             r_.new_node_count());
    return q == 0 ? 0 : first_number_ + q;
  }

  void split_element_prism_add_elements_(int32_t b, int32_t a) {
    const int32_t part = el_.part;
    for (int32_t i = 1; i <= a; ++i) {
      const double lower = 1.0 - fraction(i - 1, a), upper = 1.0 - fraction(i, a);
      if (b == 1) {
        Child ch{};
        ch[0] = r_.highest_element + r_.child_count() + 1;
        ch[1] = part;
        // Node k on the corner line through ck: lower section for 1, 2, 5.
        for (int c = 0; c < 6; ++c) {
          const bool low = c == 0 || c == 1 || c == 4;
          int t = 0;
          for (int s = 0; s < 3; ++s)
            if (kBottom[s] == c || kTop[s] == c) t = s;
          double beta[3] = {};
          beta[t] = 1.0;
          int32_t node = 0;
          if (low && i == 1)
            node = el_.node[kBottom[t]];
          else if (!low && i == a)
            node = el_.node[kTop[t]];
          else
            node = lookup(low ? lower : upper, beta);
          ch[2 + c] = node;
        }
        r_.child.push_back(ch);
        continue;
      }
      // Corner quadrilaterals (c1, c5, c2), (c2, c1, c5), (c5, c2, c1).
      const int quads[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
      for (const auto& q : quads)
        for (int32_t x = 1; x <= b / 2; ++x)
          for (int32_t y = 1; y <= b / 2; ++y) {
            Child ch{};
            ch[0] = r_.highest_element + r_.child_count() + 1;
            ch[1] = part;
            const int32_t ij[4][2] = {{x - 1, y - 1}, {x, y - 1}, {x, y}, {x - 1, y}};
            for (int v = 0; v < 8; ++v) {
              const int32_t xa = ij[v % 4][0], yg = ij[v % 4][1];
              const bool low = v < 4;
              int32_t node = 0;
              if (xa == 0 && yg == 0 && low && i == 1)
                node = el_.node[kBottom[q[0]]];
              else if (xa == 0 && yg == 0 && !low && i == a)
                node = el_.node[kTop[q[0]]];
              else {
                double beta[3];
                quad_point(q[0], q[1], q[2], static_cast<double>(xa) / b,
                           static_cast<double>(yg) / b, beta);
                node = lookup(low ? lower : upper, beta);
              }
              ch[2 + v] = node;
            }
            r_.child.push_back(ch);
          }
    }
  }

  void run() {
    Settings& set = r_.prism_set[k_];
    const int32_t n = set.level[0], nt = set.level[1];
    if (n <= 1) return;
    int32_t cpos[6];
    for (int c = 0; c < 6; ++c) cpos[c] = r_.position(el_.node[c]);
    int32_t fid[5];
    for (int f = 0; f < 5; ++f) {
      Quad q{};
      for (int j = 0; j < 4; ++j) q[j] = cpos[kPrismFace[f][j] - 1];
      Quad probe = q;
      if (external_face_check_(probe, el_.part, r_.faces) == -1)
        error1_(kKeywordElementLprism, k_, 1, 0, kMsgBadConnectivityAtElement, 1, el_.id, 0, 0);
      fid[f] = find_face_id_(q, r_.faces);
    }
    int32_t b = n, a = nt == 1 ? 1 : nt != 0 ? nt : n;
    if (set.min_length > 0.0) {
      auto length = [&](int i, int j) {
        const double* p = r_.xyz_of_position(cpos[i]);
        const double* q = r_.xyz_of_position(cpos[j]);
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
      };
      const double line = std::min({length(0, 3), length(4, 5), length(1, 2)});
      const double edge = std::min({length(0, 4), length(4, 1), length(1, 0)});
      if (line < set.min_length) a = 1;
      if (edge < set.min_length) b = 1;
    }
    if (b == 1 && a == 1) return;
    set.level[0] = b;
    set.level[1] = a;
    for (int f = 0; f < 5; ++f) {
      if (fid[f] == 0) continue;
      r_.faces.split[fid[f]] = f < 3 ? std::array<int32_t, 2>{std::min(a, b), std::max(a, b)}
                                     : std::array<int32_t, 2>{b, b};
    }
    for (int c = 0; c < 6; ++c) r_.widen_box(r_.xyz_of_position(cpos[c]));
    mark_ = r_.new_node_count();
    first_number_ = r_.highest_node - mark_;
    split_element_prism_add_nodes_(fid, b, a);
    r_.replaced.push_back({el_.id, r_.child_count() + 1});
    if (r_.pass == 2) el_.id = 0;
    split_element_prism_add_elements_(b, a);
  }

 private:
  Refinement& r_;
  int32_t k_;
  Element& el_;
  int32_t mark_ = 0;
  int32_t first_number_ = 0;  // provisional number of list position 0
};

}  // namespace

void split_element_prism_(Refinement& r) {
  for (int32_t k = 1; k < static_cast<int32_t>(r.prism.size()); ++k) PrismSplit(r, k).run();
}

}  // namespace refine
