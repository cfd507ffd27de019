// The fragment search and its driver at result frames.
//
// A search grows one fragment at a time from a seed node, level by level:
// every element of a frontier node that has not failed joins the fragment,
// its corner nodes form the next frontier (in ascending node order) and its
// higher-order nodes belong to the fragment without being expanded; split
// copies of one node in the same copy group join each other, and so do the
// nodes of the two faces of a cohesive pair whose law still holds them (its
// largest opening below the critical opening and the faces not apart beyond
// it now). Seeds at split
// copies come first, so fragments are numbered in seed order. The sums of
// each fragment (mass, centre, velocity and spin from its nodes, volume from
// its elements) follow, then its equivalent box and, at its time, the
// clean-up of light or slow fragments.
#include "mesh/fragments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "analyses/fragment_model.h"
#include "class_arrays.h"
#include "database.h"
#include "element_state.h"
#include "file_names.h"
#include "globals.h"
#include "materials_entry.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "node_splitting.h"
#include "numerics.h"

namespace {

constexpr int32_t kShellClass = 100;
constexpr int32_t kSolidClasses = 9;
constexpr int32_t kCleanupWidth = 10;
constexpr int32_t kProgrammedDeactivation = 6;
constexpr double kUsedUp = 1e20;
constexpr int32_t kCsoftWidth = 5;
constexpr int32_t kFaceWidth = 6;

// Corner nodes of a face of the type (the leading nodes of its list).
int32_t face_corner_count(int32_t type) {
  if (type == 2 || type == 4 || type == 6) return 4;
  return type == 1 || type == 3 || type == 5 ? 3 : 0;
}

// The element on the side of a split face (such a face has one).
bool face_element(int32_t face, int32_t& e, int32_t& c) {
  const int32_t j = db_at(slot::ip_face_2, face);
  if (db_at(slot::ip_face_2, face + 1) != j + 1) return false;
  e = db_at(slot::ip_face_3, 2LL * j - 1);
  c = db_at(slot::ip_face_3, 2LL * j);
  return e > 0 && c >= 1 && c <= kSolidClasses;
}

// Whether the cohesive law of the pair of lower face k and face b still
// carries traction: both faces opened, a cohesive record, the largest opening
// below the critical opening (not a number counts as the stiff branch), the
// faces not apart beyond it in this cycle and neither element failed.
bool pair_holds(int32_t k, int32_t b) {
  if (db_at(slot::ip_face_ext, k) != 1 || db_at(slot::ip_face_ext, b) != 1) return false;
  const double* record = &db_at(slot::ip_split_csoft, int64_t{kCsoftWidth} * (k - 1) + 1);
  const double energy = record[0], sc = record[1];
  if (energy == 0.0 || !(sc > 0.0)) return false;
  const double dc = energy / sc;
  if (!(dc > 0.0) || !std::isfinite(dc)) return false;
  const double largest = std::isnan(record[2]) ? 0.0 : record[2];
  if (!(largest < dc)) return false;
  const double* n = &db_at(slot::ip_face_norm, 3LL * (k - 1) + 1);
  const double* ck = &db_at(slot::ip_face_center, 3LL * (k - 1) + 1);
  const double* cb = &db_at(slot::ip_face_center, 3LL * (b - 1) + 1);
  const double u = (cb[0] - ck[0]) * n[0] + (cb[1] - ck[1]) * n[1] + (cb[2] - ck[2]) * n[2];
  if (!(u <= dc)) return false;
  for (int32_t face : {k, b}) {
    int32_t e = 0, c = 0;
    if (!face_element(face, e, c) || element_fail_(e, c) != 0) return false;
  }
  return true;
}

int32_t corner_count(int32_t cls) {
  switch (cls) {
    case 1:
    case 3:
    case 5:
      return 4;
    case 2:
    case 4:
    case 6:
      return 8;
    default:
      return 6;
  }
}

struct Search {
  int32_t nodes = 0;
  int32_t mode = kFragmentMode;
  const int32_t* mask = nullptr;  // per node, 1-based; read only by the search
  std::vector<int32_t> padded;    // a mask shorter than the node count, padded with 0
  std::vector<int32_t> mark;      // per node: 0 none, -f reached, +f member
  std::vector<uint8_t> visited;   // per element user ID
  std::vector<int32_t> count;     // elements per fragment, 1-based
  std::vector<int32_t> list;      // element user IDs in the order reached
  std::vector<int32_t> reached;   // nodes marked -f in the present level
  std::vector<uint8_t> joined;    // per node: its copy group has joined
  std::vector<int32_t> tie_at;    // per node: its partners across holding cohesive pairs are
  std::vector<int32_t> tie_list;  //   tie_list[tie_at[n] .. tie_at[n + 1] - 1]
  bool split = false;
  int32_t fragments = 0;
  // The arrays the search reads, fixed while it runs (1-based views).
  const int32_t* ccon1 = nullptr;
  const int32_t* ccon2 = nullptr;
  const int32_t* n2g = nullptr;
  const int32_t* records = nullptr;
  const int32_t* ptr = nullptr;

  void bind() {
    ccon1 = &db_at(slot::ip_node_ccon1, 1) - 1;
    ccon2 = &db_at(slot::ip_node_ccon2, 1) - 1;
    if (!split) return;
    n2g = &db_at(slot::ip_split_n2g, 1) - 1;
    records = &db_at(slot::ip_split_list, 1) - 1;
    ptr = &db_at(slot::ip_split_ptr, 1) - 1;
  }
  // The partner lists of the nodes of holding cohesive pairs: every corner
  // node of one face is tied to every corner node of the other, in face order.
  void bind_ties() {
    tie_at.clear();
    tie_list.clear();
    const int32_t faces = ig(kFaceCount);
    if (ig(kCohesiveSoftening) != 1 || faces < 1) return;
    if (db_view(slot::ip_split_face_neigh).size() < faces ||
        db_view(slot::ip_split_csoft).size() < int64_t{kCsoftWidth} * faces)
      return;
    std::vector<std::pair<int32_t, int32_t>> ties;
    std::array<int32_t, 16> a{}, b{};
    for (int32_t k = 1; k <= faces; ++k) {
      const int32_t p = db_at(slot::ip_split_face_neigh, k);
      if (p <= k || p > faces || !pair_holds(k, p)) continue;
      get_face_nodes_(k, std::span<int32_t, 16>(a));
      get_face_nodes_(p, std::span<int32_t, 16>(b));
      const int32_t na =
          face_corner_count(db_at(slot::ip_face_1, int64_t{kFaceWidth} * (k - 1) + 5));
      const int32_t nb =
          face_corner_count(db_at(slot::ip_face_1, int64_t{kFaceWidth} * (p - 1) + 5));
      for (int32_t i = 0; i < na; ++i)
        for (int32_t j = 0; j < nb; ++j) {
          if (a[i] < 1 || a[i] > nodes || b[j] < 1 || b[j] > nodes) continue;
          ties.emplace_back(a[i], b[j]);
          ties.emplace_back(b[j], a[i]);
        }
    }
    if (ties.empty()) return;
    tie_at.assign(static_cast<size_t>(nodes) + 2, 0);
    for (const auto& t : ties) ++tie_at[t.first + 1];
    for (int32_t n = 1; n <= nodes; ++n) tie_at[n + 1] += tie_at[n];
    tie_list.resize(ties.size());
    std::vector<int32_t> next(tie_at.begin(), tie_at.end() - 1);
    for (const auto& t : ties) tie_list[next[t.first]++] = t.second;
  }
  int32_t own_entry(int32_t n) const { return split ? n2g[2LL * n - 1] : 0; }
  int32_t word(int32_t r, int k) const {
    return records[int64_t{split::kRecordWidth} * (r - 1) + k];
  }

  // The general seed rule over nodes from `from` on: mask 0, mark 0, an
  // element list whose first element is not a shell.
  int32_t general_seed(int32_t& from) {
    for (; from <= nodes; ++from) {
      if (mask[from] != 0 || mark[from] != 0) continue;
      const int32_t first = ccon1[from];
      if (ccon1[from + 1] <= first) continue;
      if (ccon2[2LL * first] == kShellClass) continue;
      return from;
    }
    return 0;
  }
  // A split copy with mask 0 and mark 0 whose own entry names a corner
  // integration point, lowest node first.
  int32_t split_seed(int32_t& from) {
    for (; from <= nodes; ++from) {
      if (mask[from] != 0 || mark[from] != 0) continue;
      const int32_t e = own_entry(from);
      if (e != 0 && word(e, split::kPoint) != 0) return from;
    }
    return 0;
  }

  void reach(int32_t q, int32_t f) {
    if (mark[q] != 0) return;
    mark[q] = -f;
    reached.push_back(q);
  }

  std::array<int32_t, 64> en{};  // node list of one element

  void expand(int32_t n, int32_t f) {
    const int32_t end = ccon1[n + 1];
    for (int32_t j = ccon1[n]; j < end; ++j) {
      const int32_t e = ccon2[2LL * j - 1];
      const int32_t c = ccon2[2LL * j];
      if (c == kShellClass || element_fail_(e, c) != 0) continue;
      // An element already visited is skipped whatever its nodes: testing
      // that first spares the node lists of the other corners' visits.
      const int32_t id = element_i2u_(e, c);
      if (id < 1 || static_cast<size_t>(id) >= visited.size() || visited[id] != 0) continue;
      const int32_t k = element_nodes_(e, c, std::span<int32_t>(en));
      if (mode == kGroupMode) {
        bool masked = false;
        for (int32_t a = 0; a < k && !masked; ++a) masked = mask[en[a]] == 1;
        if (masked) continue;
      }
      visited[id] = 1;
      ++count[f];
      list.push_back(id);
      const int32_t corners = corner_count(c);
      for (int32_t a = 0; a < k; ++a) {
        const int32_t q = en[a];
        if (mark[q] != 0) continue;
        if (a < corners)
          reach(q, f);
        else
          mark[q] = f;
      }
    }
    if (!tie_at.empty())
      for (int32_t j = tie_at[n]; j < tie_at[n + 1]; ++j) {
        const int32_t q = tie_list[j];
        if (mask[q] == 0) reach(q, f);
      }
    if (!split) return;
    const int32_t s = n2g[2LL * n];
    const int32_t own = n2g[2LL * n - 1];
    if (s == 0 || own == 0 || joined[n] != 0) return;
    // Once one copy of a group has joined its group, every copy of that
    // group is marked: their own joins would reach no further node.
    const int32_t group = word(own, split::kCopy);
    for (int32_t r = ptr[s]; r < ptr[s + 1]; ++r) {
      if (word(r, split::kCopy) != group) continue;
      const int32_t q = word(r, split::kNode);
      joined[q] = 1;
      if (q == n || mask[q] != 0 || own_entry(q) == 0) continue;
      reach(q, f);
    }
  }

  void grow(int32_t seed) {
    const int32_t f = ++fragments;
    count.push_back(0);
    mark[seed] = f;
    std::vector<int32_t> frontier{seed};
    while (!frontier.empty()) {
      reached.clear();
      for (int32_t n : frontier) expand(n, f);
      std::sort(reached.begin(), reached.end());
      for (int32_t q : reached) mark[q] = f;
      frontier.swap(reached);
    }
  }

  void run() {
    int32_t from = 1;
    int32_t seed = 0;
    // First seed: the first qualifying copy in entry order.
    if (split) {
      const int32_t entries = ptr[split::count() + 1] - 1;
      for (int32_t r = 1; r <= entries && seed == 0; ++r) {
        const int32_t n = word(r, split::kNode);
        if (n >= 1 && n <= nodes && mask[n] == 0 && word(r, split::kPoint) != 0 &&
            own_entry(n) != 0)
          seed = n;
      }
    }
    if (seed == 0) seed = general_seed(from);
    int32_t split_from = 1;
    from = 1;
    while (seed != 0) {
      grow(seed);
      seed = split ? split_seed(split_from) : 0;
      if (seed == 0) seed = general_seed(from);
    }
  }
};

// Makes room for `fragments` fragments in the per-fragment arrays.
void ensure_fragment_room(int64_t fragments) {
  auto grow_to = [](auto k, int64_t width, int64_t n) {
    const int64_t have = db_view(k).size();
    if (have < width * n) db_expand(k, width * n - have);
  };
  grow_to(slot::ip_frag_num, 1, fragments);
  grow_to(slot::ip_frag_mass, 1, fragments);
  grow_to(slot::ip_frag_cog, 3, fragments);
  grow_to(slot::ip_frag_velo, 3, fragments);
  grow_to(slot::ip_frag_spin, 3, fragments);
  grow_to(slot::ip_frag_shape, 9, fragments);
}

void clean_up(const std::vector<int32_t>& mark) {
  const int32_t commands = ig(kFragmentCleanupCount);
  if (commands <= 0 || db_view(slot::ip_frag_rclean).size() < int64_t{kCleanupWidth} * commands)
    return;
  for (int32_t k = 1; k <= commands; ++k) {
    const int64_t at = int64_t{kCleanupWidth} * (k - 1);
    double& time = db_at(slot::ip_frag_rclean, at + 1);
    if (time > rg(kCurrentTime)) continue;
    time = kUsedUp;
    const int32_t part = db_at(slot::ip_frag_iclean, at + 1);
    const double min_mass = db_at(slot::ip_frag_rclean, at + 2);
    const double min_energy = db_at(slot::ip_frag_rclean, at + 3);
    std::array<int32_t, 64> en{};
    for (int32_t c = 1; c <= kSolidClasses; ++c)
      for (int32_t e = 1; e <= solid_element_count(c); ++e) {
        if (element_pid_(e, c) != part) continue;
        element_nodes_(e, c, std::span<int32_t>(en));
        const int32_t f = mark[en[0]];
        if (f == 0) continue;
        const double m = db_at(slot::ip_frag_mass, f);
        double v2 = 0.0;
        for (int i = 1; i <= 3; ++i) {
          const double v = db_at(slot::ip_frag_velo, 3LL * (f - 1) + i);
          v2 += v * v;
        }
        if ((min_mass == 0.0 || min_mass > m) && (min_energy == 0.0 || min_energy > 0.5 * m * v2))
          erode_element_(e, c, kProgrammedDeactivation);
      }
  }
}

bool frame_due() {
  return rg(kResultAccumulator) >= rg(kResultInterval) || rg(kCurrentTime) > rg(kTerminationTime) ||
         ig(kOutputNowRequest) == 1 || ig(kTerminateFlag) == 1;
}

}  // namespace

void node_splitting_fragment_distribution_zek_(std::span<const int32_t> mask, int32_t mode,
                                               std::span<int32_t> result) {
  Search s;
  s.nodes = ig(kNodeCount);
  s.mode = mode;
  // The mask is read in place (nothing grows until the search is over).
  if (mask.size() >= static_cast<size_t>(s.nodes)) {
    s.mask = mask.data() - 1;
  } else {
    s.padded.assign(static_cast<size_t>(s.nodes) + 1, 0);
    std::copy(mask.begin(), mask.end(), s.padded.begin() + 1);
    s.mask = s.padded.data();
  }
  s.mark.assign(static_cast<size_t>(s.nodes) + 1, 0);
  s.joined.assign(static_cast<size_t>(s.nodes) + 1, 0);
  s.visited.assign(static_cast<size_t>(std::max(ig(kLargestElementId), 0)) + 1, 0);
  s.count.push_back(0);
  s.split = split::count() > 0;
  s.bind();
  s.bind_ties();
  {
    auto num = db_view(slot::ip_frag_num);
    std::fill(num.data(), num.data() + num.size(), 0);
  }
  s.run();
  const int32_t fragments = s.fragments;
  ig(kElementFragmentCount) = fragments;
  // The node result first: the fragment arrays may grow below.
  if (mode == kGroupMode)
    for (int32_t n = 1; n <= s.nodes && static_cast<size_t>(n) <= result.size(); ++n)
      result[n - 1] = fragments == 0 ? 0 : s.mark[n];
  if (fragments == 0) return;
  ensure_fragment_room(fragments);
  for (int32_t f = 1; f <= fragments; ++f) db_at(slot::ip_frag_num, f) = s.count[f];
  for (size_t j = 0; j < s.list.size(); ++j)
    db_at(slot::ip_frag_list, static_cast<int64_t>(j) + 1) = s.list[j];

  float* mass = &db_at(slot::ip_frag_mass, 1);
  float* cog = &db_at(slot::ip_frag_cog, 1);
  float* velo = &db_at(slot::ip_frag_velo, 1);
  float* spin = &db_at(slot::ip_frag_spin, 1);
  float* shape = &db_at(slot::ip_frag_shape, 1);
  const double* x = &db_at(slot::ip_node_coord, 1);
  const double* v = &db_at(slot::ip_node_velo, 1);
  const double* m = &db_at(slot::ip_node_mass, 1);
  // The nodes of each fragment in ascending order, and the solids by the
  // fragment of their first node in class and index order: each fragment's
  // sums run over its own lists in that order, so the fragments can be
  // summed in parallel with the same result for any thread count.
  std::vector<int32_t> node_at(static_cast<size_t>(fragments) + 2, 0);
  for (int32_t i = 1; i <= s.nodes; ++i)
    if (s.mark[i] > 0) ++node_at[s.mark[i] + 1];
  for (int32_t f = 1; f <= fragments; ++f) node_at[f + 1] += node_at[f];
  std::vector<int32_t> node_list(node_at[fragments + 1]);
  {
    std::vector<int32_t> next(node_at.begin(), node_at.end() - 1);
    for (int32_t i = 1; i <= s.nodes; ++i)
      if (s.mark[i] > 0) node_list[next[s.mark[i]]++] = i;
  }
  struct Solid {
    int32_t index, cls;
  };
  std::vector<int32_t> solid_at(static_cast<size_t>(fragments) + 2, 0);
  std::vector<int32_t> first_mark;
  for (int32_t c = 1; c <= kSolidClasses; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      element_nodes_(e, c, std::span<int32_t>(s.en));
      first_mark.push_back(s.mark[s.en[0]]);
      if (first_mark.back() > 0) ++solid_at[first_mark.back() + 1];
    }
  for (int32_t f = 1; f <= fragments; ++f) solid_at[f + 1] += solid_at[f];
  std::vector<Solid> solids(solid_at[fragments + 1]);
  {
    std::vector<int32_t> next(solid_at.begin(), solid_at.end() - 1);
    size_t k = 0;
    for (int32_t c = 1; c <= kSolidClasses; ++c)
      for (int32_t e = 1; e <= solid_element_count(c); ++e, ++k)
        if (first_mark[k] > 0) solids[next[first_mark[k]]++] = {e, c};
  }
#pragma omp parallel for schedule(dynamic, 16)
  for (int32_t f = 1; f <= fragments; ++f) {
    const int32_t* own = node_list.data() + node_at[f];
    const int32_t members = node_at[f + 1] - node_at[f];
    float& fm = mass[f - 1];
    float* g = cog + 3 * (f - 1);
    float* u = velo + 3 * (f - 1);
    float* w = spin + 3 * (f - 1);
    // The sums run in 64 bits and are rounded to 32 bits once: added node by
    // node in 32 bits, a fragment of 10^6 equal nodes would lose 0.6 % of
    // its mass.
    double sm = 0.0, smv[3] = {}, smx[3] = {}, mean[6] = {};
    for (int32_t a = 0; a < members; ++a) {
      const int64_t i = own[a] - 1;
      const double mi = m[i];
      sm += mi;
      for (int c = 0; c < 3; ++c) {
        smv[c] += mi * v[3 * i + c];
        smx[c] += mi * x[3 * i + c];
        mean[c] += x[3 * i + c];
        mean[3 + c] += v[3 * i + c];
      }
    }
    fm = static_cast<float>(sm);
    for (int c = 0; c < 3; ++c) {
      w[c] = 0.0f;
      if (fm != 0.0f) {
        g[c] = static_cast<float>(smx[c] / sm);
        u[c] = static_cast<float>(smv[c] / sm);
      } else if (members > 0) {
        // A fragment without mass: the plain mean of its nodes.
        g[c] = static_cast<float>(mean[c] / members);
        u[c] = static_cast<float>(mean[3 + c] / members);
      } else {
        g[c] = u[c] = 0.0f;
      }
    }
    // Inertia about the centre of gravity (column by column) and its inverse.
    double t[9] = {}, inverse[9];
    for (int32_t a = 0; a < members; ++a) {
      const int64_t i = own[a] - 1;
      const double mi = m[i];
      double d[3];
      for (int c = 0; c < 3; ++c) d[c] = x[3 * i + c] - g[c];
      t[0] += mi * (d[1] * d[1] + d[2] * d[2]);
      t[4] += mi * (d[2] * d[2] + d[0] * d[0]);
      t[8] += mi * (d[0] * d[0] + d[1] * d[1]);
      t[3] -= mi * d[0] * d[1];
      t[7] -= mi * d[1] * d[2];
      t[2] -= mi * d[2] * d[0];
    }
    t[1] = t[3];
    t[5] = t[7];
    t[6] = t[2];
    double det = 0.0;
    inv_3x3_(t, inverse, det);
    double spin_sum[3] = {};
    for (int32_t a = 0; a < members; ++a) {
      const int64_t i = own[a] - 1;
      const double mi = m[i];
      double r[3], dv[3], c[3];
      for (int k = 0; k < 3; ++k) {
        r[k] = x[3 * i + k] - g[k];
        dv[k] = v[3 * i + k] - u[k];
      }
      cross_(r, dv, c);
      for (int k = 0; k < 3; ++k) c[k] *= mi;
      for (int k = 0; k < 3; ++k)
        spin_sum[k] += inverse[k] * c[0] + inverse[3 + k] * c[1] + inverse[6 + k] * c[2];
    }
    for (int k = 0; k < 3; ++k) w[k] = static_cast<float>(spin_sum[k]);
    // Volume of all its solids, failed ones included.
    double volume = 0.0;
    for (int32_t a = solid_at[f]; a < solid_at[f + 1]; ++a)
      volume += element_volume_(solids[a].index, solids[a].cls);
    write_fragment_model_(f, 0, 0, g, u, w, fm, volume, t, shape + 9LL * (f - 1));
  }
  // The clean-up belongs to the fragment search; node groups leave it alone.
  if (mode == kFragmentMode) clean_up(s.mark);
}

void node_splitting_fragment_distribution_() {
  ig(kElementFragmentCount) = 0;
  if ((ig(kFragmentListOutput) & 1) == 0) return;
  if (ig(kBenchmarkRun) == 1 && output_folder_prefix().empty()) return;
  if (!frame_due()) return;
  if (db_view(slot::ip_frag_num).size() == 0 || ig(kNodeCount) < 1) return;
  const auto free = db_view(slot::ip_node_free);
  node_splitting_fragment_distribution_zek_({free.data(), static_cast<size_t>(free.size())},
                                            kFragmentMode, {});
}
