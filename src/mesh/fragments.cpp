// The fragment search and its driver at result frames.
//
// A search grows one fragment at a time from a seed node, level by level:
// every element of a frontier node that has not failed joins the fragment,
// its corner nodes form the next frontier (in ascending node order) and its
// higher-order nodes belong to the fragment without being expanded; split
// copies of one node in the same copy group join each other. Seeds at split
// copies come first, so fragments are numbered in seed order. The sums of
// each fragment (mass, centre, velocity and spin from its nodes, volume from
// its elements) follow, then its equivalent box and, at its time, the
// clean-up of light or slow fragments.
#include "mesh/fragments.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// 32-bit sum through 64 bits.
void add32(float& sum, double value) {
  sum = static_cast<float>(static_cast<double>(sum) + value);
}

struct Search {
  int32_t nodes = 0;
  int32_t mode = kFragmentMode;
  std::vector<int32_t> mask;     // per node, 1-based
  std::vector<int32_t> mark;     // per node: 0 none, -f reached, +f member
  std::vector<uint8_t> visited;  // per element user ID
  std::vector<int32_t> count;    // elements per fragment, 1-based
  std::vector<int32_t> list;     // element user IDs in the order reached
  std::vector<int32_t> reached;  // nodes marked -f in the present level
  bool split = false;
  int32_t fragments = 0;

  int32_t own_entry(int32_t n) const { return split ? split::n2g(n, 1) : 0; }

  // The general seed rule over nodes from `from` on: mask 0, mark 0, an
  // element list whose first element is not a shell.
  int32_t general_seed(int32_t& from) {
    for (; from <= nodes; ++from) {
      if (mask[from] != 0 || mark[from] != 0) continue;
      const int32_t first = db_at(slot::ip_node_ccon1, from);
      if (db_at(slot::ip_node_ccon1, from + 1) <= first) continue;
      if (db_at(slot::ip_node_ccon2, 2LL * first) == kShellClass) continue;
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
      if (e != 0 && split::field(e, split::kPoint) != 0) return from;
    }
    return 0;
  }

  void reach(int32_t q, int32_t f) {
    if (mark[q] != 0) return;
    mark[q] = -f;
    reached.push_back(q);
  }

  void expand(int32_t n, int32_t f) {
    std::array<int32_t, 64> en{};
    const int32_t end = db_at(slot::ip_node_ccon1, n + 1);
    for (int32_t j = db_at(slot::ip_node_ccon1, n); j < end; ++j) {
      const int32_t e = db_at(slot::ip_node_ccon2, 2LL * j - 1);
      const int32_t c = db_at(slot::ip_node_ccon2, 2LL * j);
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
    if (!split) return;
    const int32_t s = split::n2g(n, 2);
    const int32_t own = split::n2g(n, 1);
    if (s == 0 || own == 0) return;
    const int32_t group = split::field(own, split::kCopy);
    for (int32_t r = split::ptr(s); r < split::ptr(s + 1); ++r) {
      const int32_t q = split::field(r, split::kNode);
      if (q == n || mask[q] != 0 || split::n2g(q, 1) == 0) continue;
      if (split::field(r, split::kCopy) == group) reach(q, f);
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
      const int32_t entries = split::ptr(split::count() + 1) - 1;
      for (int32_t r = 1; r <= entries && seed == 0; ++r) {
        const int32_t n = split::field(r, split::kNode);
        if (n >= 1 && n <= nodes && mask[n] == 0 && split::field(r, split::kPoint) != 0 &&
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
  s.mask.assign(static_cast<size_t>(s.nodes) + 1, 0);
  for (int32_t n = 1; n <= s.nodes && static_cast<size_t>(n) <= mask.size(); ++n)
    s.mask[n] = mask[n - 1];
  s.mark.assign(static_cast<size_t>(s.nodes) + 1, 0);
  s.visited.assign(static_cast<size_t>(std::max(ig(kLargestElementId), 0)) + 1, 0);
  s.count.push_back(0);
  s.split = split::count() > 0;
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
  const double* x = &db_at(slot::ip_node_coord, 1);
  const double* v = &db_at(slot::ip_node_velo, 1);
  const double* m = &db_at(slot::ip_node_mass, 1);
  std::fill(mass, mass + fragments, 0.0f);
  std::fill(cog, cog + 3LL * fragments, 0.0f);
  std::fill(velo, velo + 3LL * fragments, 0.0f);
  std::fill(spin, spin + 3LL * fragments, 0.0f);
  // Plain node means, used for fragments without mass.
  std::vector<double> mean(6LL * (fragments + 1), 0.0);
  std::vector<int32_t> members(static_cast<size_t>(fragments) + 1, 0);
  for (int32_t i = 1; i <= s.nodes; ++i) {
    const int32_t f = s.mark[i];
    if (f <= 0) continue;
    const double mi = m[i - 1];
    add32(mass[f - 1], mi);
    for (int c = 0; c < 3; ++c) {
      add32(velo[3 * (f - 1) + c], mi * v[3LL * (i - 1) + c]);
      add32(cog[3 * (f - 1) + c], mi * x[3LL * (i - 1) + c]);
      mean[6LL * f + c] += x[3LL * (i - 1) + c];
      mean[6LL * f + 3 + c] += v[3LL * (i - 1) + c];
    }
    ++members[f];
  }
  for (int32_t f = 1; f <= fragments; ++f) {
    for (int c = 0; c < 3; ++c) {
      float& g = cog[3 * (f - 1) + c];
      float& u = velo[3 * (f - 1) + c];
      if (mass[f - 1] != 0.0f) {
        g /= mass[f - 1];
        u /= mass[f - 1];
      } else if (members[f] > 0) {
        g = static_cast<float>(mean[6LL * f + c] / members[f]);
        u = static_cast<float>(mean[6LL * f + 3 + c] / members[f]);
      }
    }
  }
  // Inertia about the centre of gravity (column by column) and its inverse.
  std::vector<double> inertia(9LL * (fragments + 1), 0.0), inverse(9LL * (fragments + 1), 0.0);
  for (int32_t i = 1; i <= s.nodes; ++i) {
    const int32_t f = s.mark[i];
    if (f <= 0) continue;
    const double mi = m[i - 1];
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = x[3LL * (i - 1) + c] - cog[3 * (f - 1) + c];
    double* t = &inertia[9LL * f];
    t[0] += mi * (d[1] * d[1] + d[2] * d[2]);
    t[4] += mi * (d[2] * d[2] + d[0] * d[0]);
    t[8] += mi * (d[0] * d[0] + d[1] * d[1]);
    t[3] -= mi * d[0] * d[1];
    t[7] -= mi * d[1] * d[2];
    t[2] -= mi * d[2] * d[0];
  }
  for (int32_t f = 1; f <= fragments; ++f) {
    double* t = &inertia[9LL * f];
    t[1] = t[3];
    t[5] = t[7];
    t[6] = t[2];
    double det = 0.0;
    inv_3x3_(t, &inverse[9LL * f], det);
  }
  for (int32_t i = 1; i <= s.nodes; ++i) {
    const int32_t f = s.mark[i];
    if (f <= 0) continue;
    const double mi = m[i - 1];
    double r[3], w[3], c[3];
    for (int k = 0; k < 3; ++k) {
      r[k] = x[3LL * (i - 1) + k] - cog[3 * (f - 1) + k];
      w[k] = v[3LL * (i - 1) + k] - velo[3 * (f - 1) + k];
    }
    cross_(r, w, c);
    for (int k = 0; k < 3; ++k) c[k] *= mi;
    const double* b = &inverse[9LL * f];
    for (int k = 0; k < 3; ++k)
      add32(spin[3 * (f - 1) + k], b[k] * c[0] + b[3 + k] * c[1] + b[6 + k] * c[2]);
  }
  // Volumes of all elements, failed ones included, by the fragment of their
  // first node.
  std::vector<double> volume(static_cast<size_t>(fragments) + 1, 0.0);
  std::array<int32_t, 64> en{};
  for (int32_t c = 1; c <= kSolidClasses; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      element_nodes_(e, c, std::span<int32_t>(en));
      const int32_t f = s.mark[en[0]];
      if (f > 0) volume[f] += element_volume_(e, c);
    }
  for (int32_t f = 1; f <= fragments; ++f)
    write_fragment_model_(f, 0, 0, &cog[3 * (f - 1)], &velo[3 * (f - 1)], &spin[3 * (f - 1)],
                          mass[f - 1], volume[f], &inertia[9LL * f],
                          &db_at(slot::ip_frag_shape, 9LL * (f - 1) + 1));
  // The clean-up belongs to the fragment search; node groups leave it alone.
  if (mode == kFragmentMode) clean_up(s.mark);
}

void node_splitting_fragment_distribution_() {
  ig(kElementFragmentCount) = 0;
  if ((ig(kFragmentListOutput) & 1) == 0) return;
  if (ig(kBenchmarkRun) == 1 && output_folder_prefix().empty()) return;
  if (!frame_due()) return;
  if (db_view(slot::ip_frag_num).size() == 0 || ig(kNodeCount) < 1) return;
  const int32_t* free = &db_at(slot::ip_node_free, 1);
  const std::vector<int32_t> mask(free, free + ig(kNodeCount));
  node_splitting_fragment_distribution_zek_(mask, kFragmentMode, {});
}
