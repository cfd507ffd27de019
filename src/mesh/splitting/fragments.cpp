// The fragment search and its driver at result frames.
//
// A fragment grows from a seed node, level by level: every element of a
// frontier node that has not failed joins the fragment, its corner nodes
// form the next frontier (in ascending node order) and its higher-order
// nodes belong to the fragment without being expanded; split copies of one
// node in the same copy group join each other, and so do the nodes of the
// two faces of a cohesive pair whose law still holds them (never parted, its
// largest opening below the critical opening, the faces not apart beyond it
// now and not passed through each other). Seeds at split copies come first,
// so fragments are numbered in seed order. Parts of the mesh that nothing
// joins grow on separate threads. The sums of each fragment (mass, centre, velocity and spin from its nodes,
// volume from its elements) follow, then its equivalent box and, at its
// time, the clean-up of light or slow fragments.
#include "mesh/splitting/fragments.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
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
#include "mesh/splitting/csoft.h"
#include "mesh_access.h"
#include "mesh_entry.h"
#include "node_splitting.h"
#include "numerics.h"
#include "output/output_driver.h"

namespace {

constexpr int32_t kShellClass = 100;
constexpr int32_t kSolidClasses = 9;
constexpr int32_t kCleanupWidth = 10;
constexpr int32_t kProgrammedDeactivation = 6;
constexpr double kUsedUp = 1e20;
constexpr int32_t kCsoftWidth = 5;
constexpr int32_t kFaceWidth = 6;
// Overlap of the faces of a cohesive pair, as a share of the face's size,
// beyond which the faces have passed each other.
constexpr double kPassedShare = 0.25;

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
// carries traction: both faces opened, a cohesive record, the pair never seen
// apart beyond the critical opening and its largest opening below it (not a
// number counts as the stiff branch), the faces not apart beyond it now nor
// passed each other, and neither element failed. A pair once parted holds
// nothing again, even where its faces later close or overlap.
bool pair_holds(int32_t k, int32_t b) {
  if (db_at(slot::ip_face_ext, k) != 1 || db_at(slot::ip_face_ext, b) != 1) return false;
  const double* record = &db_at(slot::ip_split_csoft, int64_t{kCsoftWidth} * (k - 1) + 1);
  const double energy = record[0], sc = record[1];
  if (energy == 0.0 || !(sc > 0.0)) return false;
  const double dc = csoft::critical_opening(record);
  if (!(dc > 0.0) || !std::isfinite(dc)) return false;
  if (csoft::parted(record)) return false;
  const double largest = std::isnan(record[2]) ? 0.0 : record[2];
  if (!(largest < dc)) return false;
  const double* n = &db_at(slot::ip_face_norm, 3LL * (k - 1) + 1);
  const double* ck = &db_at(slot::ip_face_center, 3LL * (k - 1) + 1);
  const double* cb = &db_at(slot::ip_face_center, 3LL * (b - 1) + 1);
  const double u = (cb[0] - ck[0]) * n[0] + (cb[1] - ck[1]) * n[1] + (cb[2] - ck[2]) * n[2];
  // A pair that overshoots the critical opening keeps a largest opening
  // below it, so the faces' present distance along the normal decides. Open
  // beyond the critical opening holds nothing; pressed together (u < 0) the
  // crack is closed, unless the overlap is deeper than a quarter of the
  // face's size (and than the critical opening): then the faces have passed
  // each other, and a chip flown off that way must not rejoin its slab.
  if (!(u <= dc)) return false;
  const double area = db_at(slot::ip_face_area, k);
  const double passed = std::max(dc, kPassedShare * std::sqrt(std::max(area, 0.0)));
  if (!(u >= -passed)) return false;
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

// Union-find over the nodes and the solid elements, safe to run from many
// threads at once: a root is always linked under a lower one, so every
// component ends with its lowest vertex as root.
class Components {
 public:
  explicit Components(int64_t vertices) : parent_(static_cast<size_t>(vertices) + 1) {
#pragma omp parallel for schedule(static)
    for (int64_t v = 0; v <= vertices; ++v) parent_[v] = static_cast<int32_t>(v);
  }
  int32_t find(int32_t x) {
    for (;;) {
      const int32_t p = std::atomic_ref<int32_t>(parent_[x]).load(std::memory_order_relaxed);
      if (p == x) return x;
      int32_t expected = p;
      const int32_t g = std::atomic_ref<int32_t>(parent_[p]).load(std::memory_order_relaxed);
      if (g != p) std::atomic_ref<int32_t>(parent_[x]).compare_exchange_weak(expected, g);
      x = p;
    }
  }
  void unite(int32_t a, int32_t b) {
    for (;;) {
      a = find(a);
      b = find(b);
      if (a == b) return;
      if (a < b) std::swap(a, b);
      int32_t expected = a;
      if (std::atomic_ref<int32_t>(parent_[a]).compare_exchange_weak(expected, b)) return;
    }
  }

 private:
  std::vector<int32_t> parent_;
};

// One fragment found by the growth: its place in the seed order (phase 0 the
// first seed, 1 the split copies, 2 the general rule, each by node) and its
// elements in the order reached.
struct Found {
  int32_t phase, seed;
  int32_t worker;
  int64_t first, count;
};

struct Search {
  int32_t nodes = 0;
  int32_t mode = kFragmentMode;
  const int32_t* mask = nullptr;  // per node, 1-based; read only by the search
  std::vector<int32_t> padded;    // a mask shorter than the node count, padded with 0
  std::vector<int32_t> mark;      // per node: 0 none, -f reached, +f member
  std::vector<uint8_t> visited;   // per element user ID
  std::vector<int32_t> count;     // elements per fragment, 1-based
  std::vector<int32_t> list;      // element user IDs in the order reached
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

  // The general seed rule: mask 0, mark 0, an element list whose first
  // element is not a shell.
  bool general_seed(int32_t n) const {
    if (mask[n] != 0 || mark[n] != 0) return false;
    const int32_t first = ccon1[n];
    return ccon1[n + 1] > first && ccon2[2LL * first] != kShellClass;
  }
  // A split copy with mask 0 and mark 0 whose own entry names a corner
  // integration point.
  bool split_seed(int32_t n) const {
    if (!split || mask[n] != 0 || mark[n] != 0) return false;
    const int32_t e = own_entry(n);
    return e != 0 && word(e, split::kPoint) != 0;
  }
  // The first seed: the first qualifying copy in entry order, else the
  // lowest node of the general rule.
  int32_t first_seed() const {
    if (split) {
      const int32_t entries = ptr[split::count() + 1] - 1;
      for (int32_t r = 1; r <= entries; ++r) {
        const int32_t n = word(r, split::kNode);
        if (n >= 1 && n <= nodes && mask[n] == 0 && word(r, split::kPoint) != 0 &&
            own_entry(n) != 0)
          return n;
      }
    }
    for (int32_t n = 1; n <= nodes; ++n)
      if (general_seed(n)) return n;
    return 0;
  }
  // Whether the element takes part: a solid that has not failed and, in
  // group mode, has no node of mask 1. Its node count, 0 when it does not.
  int32_t usable(int32_t e, int32_t c, std::array<int32_t, 64>& en) const {
    if (c == kShellClass || element_fail_(e, c) != 0) return 0;
    const int32_t k = element_nodes_(e, c, std::span<int32_t>(en));
    if (mode == kGroupMode)
      for (int32_t a = 0; a < k; ++a)
        if (mask[en[a]] == 1) return 0;
    return k;
  }

  // The growth of the fragments on one thread. Fragments are marked by
  // their seed node while they grow; the numbers follow once all are found.
  struct Grower {
    Grower(Search& search, int32_t w) : s(search), worker(w) {}
    Search& s;
    int32_t worker = 0;
    std::vector<int32_t> reached, frontier;  // nodes marked -f in the present level
    std::vector<int32_t> list;               // element user IDs in the order reached
    std::vector<Found> found;
    std::array<int32_t, 64> en{};  // node list of one element

    void reach(int32_t q, int32_t f) {
      if (s.mark[q] != 0) return;
      s.mark[q] = -f;
      reached.push_back(q);
    }

    void expand(int32_t n, int32_t f) {
      const int32_t end = s.ccon1[n + 1];
      for (int32_t j = s.ccon1[n]; j < end; ++j) {
        const int32_t e = s.ccon2[2LL * j - 1];
        const int32_t c = s.ccon2[2LL * j];
        if (c == kShellClass || element_fail_(e, c) != 0) continue;
        // An element already visited is skipped whatever its nodes: testing
        // that first spares the node lists of the other corners' visits.
        const int32_t id = element_i2u_(e, c);
        if (id < 1 || static_cast<size_t>(id) >= s.visited.size() || s.visited[id] != 0) continue;
        const int32_t k = element_nodes_(e, c, std::span<int32_t>(en));
        if (s.mode == kGroupMode) {
          bool masked = false;
          for (int32_t a = 0; a < k && !masked; ++a) masked = s.mask[en[a]] == 1;
          if (masked) continue;
        }
        s.visited[id] = 1;
        ++found.back().count;
        list.push_back(id);
        const int32_t corners = corner_count(c);
        for (int32_t a = 0; a < k; ++a) {
          const int32_t q = en[a];
          if (s.mark[q] != 0) continue;
          if (a < corners)
            reach(q, f);
          else
            s.mark[q] = f;
        }
      }
      if (!s.tie_at.empty())
        for (int32_t j = s.tie_at[n]; j < s.tie_at[n + 1]; ++j) {
          const int32_t q = s.tie_list[j];
          if (s.mask[q] == 0) reach(q, f);
        }
      if (!s.split) return;
      const int32_t r0 = s.n2g[2LL * n];
      const int32_t own = s.n2g[2LL * n - 1];
      if (r0 == 0 || own == 0 || s.joined[n] != 0) return;
      // Once one copy of a group has joined its group, every copy of that
      // group is marked: their own joins would reach no further node.
      const int32_t group = s.word(own, split::kCopy);
      for (int32_t r = s.ptr[r0]; r < s.ptr[r0 + 1]; ++r) {
        if (s.word(r, split::kCopy) != group) continue;
        const int32_t q = s.word(r, split::kNode);
        s.joined[q] = 1;
        if (q == n || s.mask[q] != 0 || s.own_entry(q) == 0) continue;
        reach(q, f);
      }
    }

    void grow(int32_t seed, int32_t phase) {
      const int32_t f = seed;
      found.push_back({phase, seed, worker, static_cast<int64_t>(list.size()), 0});
      s.mark[seed] = f;
      frontier.assign(1, seed);
      while (!frontier.empty()) {
        reached.clear();
        for (int32_t n : frontier) expand(n, f);
        std::sort(reached.begin(), reached.end());
        for (int32_t q : reached) s.mark[q] = f;
        frontier.swap(reached);
      }
    }
  };

  // Splits the mesh into the components that nothing joins: each as a
  // chain of its nodes in ascending order (head[r] the first node of the
  // component of lowest node r, next[n] the node after n), r in roots.
  void components(int32_t s0, std::vector<int32_t>& head, std::vector<int32_t>& next,
                  std::vector<int32_t>& roots, int32_t& first_root) {
    // Vertices: the nodes, then the solids class by class.
    std::array<int64_t, kSolidClasses + 2> base{};
    base[1] = nodes;
    for (int32_t c = 1; c <= kSolidClasses; ++c) base[c + 1] = base[c] + solid_element_count(c);
    Components parts(base[kSolidClasses + 1]);
    const int64_t solids = base[kSolidClasses + 1] - nodes;
    std::vector<uint8_t> usable_solid(static_cast<size_t>(solids), 0);
#pragma omp parallel
    {
      std::array<int32_t, 64> en{};
#pragma omp for schedule(dynamic, 4096)
      for (int64_t v = 0; v < solids; ++v) {
        int32_t c = 1;
        while (nodes + v >= base[c + 1]) ++c;
        const int32_t e = static_cast<int32_t>(nodes + v - base[c] + 1);
        const int32_t k = usable(e, c, en);
        if (k == 0) continue;
        usable_solid[v] = 1;
        const int32_t vertex = static_cast<int32_t>(nodes + v + 1);
        for (int32_t a = 0; a < k; ++a) parts.unite(vertex, en[a]);
      }
      // A node and the elements of its list, so that every element its
      // expansion visits lies in its component.
#pragma omp for schedule(dynamic, 4096)
      for (int32_t n = 1; n <= nodes; ++n) {
        for (int32_t j = ccon1[n]; j < ccon1[n + 1]; ++j) {
          const int32_t c = ccon2[2LL * j];
          const int32_t e = ccon2[2LL * j - 1];
          if (c < 1 || c > kSolidClasses || e < 1 || base[c] + e > base[c + 1]) continue;
          const int64_t v = base[c] + e - nodes - 1;
          if (usable_solid[v] != 0) parts.unite(n, static_cast<int32_t>(nodes + v + 1));
        }
        if (!tie_at.empty())
          for (int32_t j = tie_at[n]; j < tie_at[n + 1]; ++j) parts.unite(n, tie_list[j]);
      }
      // The copies of one copy group.
      if (split) {
        const int32_t records_count = split::count();
#pragma omp for schedule(dynamic, 1024)
        for (int32_t r0 = 1; r0 <= records_count; ++r0)
          for (int32_t r = ptr[r0]; r < ptr[r0 + 1]; ++r)
            for (int32_t q = ptr[r0]; q < r; ++q)
              if (word(q, split::kCopy) == word(r, split::kCopy)) {
                parts.unite(word(q, split::kNode), word(r, split::kNode));
                break;
              }
      }
    }
    // The nodes of each component (named by its lowest node) as a chain in
    // ascending order: head[r] its first node, next[n] the one after n.
    std::vector<int32_t> root(static_cast<size_t>(nodes) + 1, 0);
#pragma omp parallel for schedule(static)
    for (int32_t n = 1; n <= nodes; ++n) root[n] = parts.find(n);
    head.assign(static_cast<size_t>(nodes) + 1, 0);
    next.assign(static_cast<size_t>(nodes) + 1, 0);
    roots.clear();
    for (int32_t n = nodes; n >= 1; --n) {
      const int32_t r = root[n];
      next[n] = head[r];
      head[r] = n;
      if (r == n) roots.push_back(n);
    }
    std::reverse(roots.begin(), roots.end());
    first_root = root[s0];
  }

  // Seeds are taken in order: the first seed, then split copies by node,
  // then the general rule by node, each when no earlier fragment has reached
  // it. Nodes joined by no element, copy group or cohesive pair can never
  // meet in one fragment, nor can the elements that hold them: the search
  // splits the mesh into such components first, grows the fragments of each
  // component on its own (in the seed order restricted to it, which gives
  // the same fragments) and numbers all of them in the seed order after.
  void run() {
    const int32_t s0 = first_seed();
    if (s0 == 0) return;
    const int workers = omp_get_max_threads();
    std::vector<int32_t> head, next, roots;
    int32_t first_root = 1;
    if (workers > 1) {
      components(s0, head, next, roots, first_root);
    } else {
      // One thread: the whole mesh as one chain, the seeds in plain order.
      head.assign(2, 1);
      next.resize(static_cast<size_t>(nodes) + 1);
      for (int32_t n = 1; n <= nodes; ++n) next[n] = n < nodes ? n + 1 : 0;
      roots.assign(1, 1);
    }
    std::vector<Grower> growers;
    growers.reserve(static_cast<size_t>(workers));
    for (int w = 0; w < workers; ++w) growers.emplace_back(*this, w);
#pragma omp parallel num_threads(workers)
    {
      Grower& g = growers[static_cast<size_t>(omp_get_thread_num())];
      // Runs of neighbouring components per thread: components taken one by
      // one by different threads write the same cache lines of the marks.
#pragma omp for schedule(dynamic, 64)
      for (size_t k = 0; k < roots.size(); ++k) {
        const int32_t r = roots[k];
        if (r == first_root) g.grow(s0, 0);
        if (split)
          for (int32_t n = head[r]; n != 0; n = next[n])
            if (split_seed(n)) g.grow(n, 1);
        for (int32_t n = head[r]; n != 0; n = next[n])
          if (general_seed(n)) g.grow(n, 2);
      }
    }
    // Numbers in seed order; the lists in that order.
    std::vector<Found> all;
    for (const Grower& g : growers) all.insert(all.end(), g.found.begin(), g.found.end());
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) {
      return a.phase != b.phase ? a.phase < b.phase : a.seed < b.seed;
    });
    fragments = static_cast<int32_t>(all.size());
    std::vector<int32_t> number(static_cast<size_t>(nodes) + 1, 0);
    count.assign(static_cast<size_t>(fragments) + 1, 0);
    int64_t total = 0;
    for (int32_t f = 1; f <= fragments; ++f) {
      const Found& x = all[static_cast<size_t>(f - 1)];
      number[x.seed] = f;
      count[f] = static_cast<int32_t>(x.count);
      total += x.count;
    }
    list.resize(static_cast<size_t>(total));
    {
      int64_t j = 0;
      for (const Found& x : all) {
        const std::vector<int32_t>& from = growers[static_cast<size_t>(x.worker)].list;
        std::copy(from.begin() + x.first, from.begin() + x.first + x.count, list.begin() + j);
        j += x.count;
      }
    }
#pragma omp parallel for schedule(static)
    for (int32_t n = 1; n <= nodes; ++n)
      if (mark[n] > 0) mark[n] = number[mark[n]];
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
  s.count.assign(1, 0);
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
  // The nodes of each fragment as a chain in ascending order, and the solids by the
  // fragment of their first node in class and index order: each fragment's
  // sums run over its own lists in that order, so the fragments can be
  // summed in parallel with the same result for any thread count.
  std::vector<int32_t> node_head(static_cast<size_t>(fragments) + 1, 0);
  std::vector<int32_t> node_next(static_cast<size_t>(s.nodes) + 1, 0);
  std::vector<int32_t> node_count(static_cast<size_t>(fragments) + 1, 0);
  for (int32_t i = s.nodes; i >= 1; --i) {
    const int32_t f = s.mark[i];
    if (f <= 0) continue;
    node_next[i] = node_head[f];
    node_head[f] = i;
    ++node_count[f];
  }
  struct Solid {
    int32_t index, cls;
  };
  std::vector<int32_t> solid_at(static_cast<size_t>(fragments) + 2, 0);
  std::vector<int32_t> first_mark;
  std::array<int32_t, 64> en{};
  for (int32_t c = 1; c <= kSolidClasses; ++c)
    for (int32_t e = 1; e <= solid_element_count(c); ++e) {
      element_nodes_(e, c, std::span<int32_t>(en));
      first_mark.push_back(s.mark[en[0]]);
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
    const int32_t members = node_count[f];
    float& fm = mass[f - 1];
    float* g = cog + 3 * (f - 1);
    float* u = velo + 3 * (f - 1);
    float* w = spin + 3 * (f - 1);
    // The sums run in 64 bits and are rounded to 32 bits once: added node by
    // node in 32 bits, a fragment of 10^6 equal nodes would lose 0.6 % of
    // its mass.
    double sm = 0.0, smv[3] = {}, smx[3] = {}, mean[6] = {};
    for (int32_t a = node_head[f]; a != 0; a = node_next[a]) {
      const int64_t i = a - 1;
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
    for (int32_t a = node_head[f]; a != 0; a = node_next[a]) {
      const int64_t i = a - 1;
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
    for (int32_t a = node_head[f]; a != 0; a = node_next[a]) {
      const int64_t i = a - 1;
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
  if (!result_frame_due()) return;
  if (db_view(slot::ip_frag_num).size() == 0 || ig(kNodeCount) < 1) return;
  const auto free = db_view(slot::ip_node_free);
  node_splitting_fragment_distribution_zek_({free.data(), static_cast<size_t>(free.size())},
                                            kFragmentMode, {});
}
