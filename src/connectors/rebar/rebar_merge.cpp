// Coincident rebar nodes joined by *MERGE_DUPLICATED_NODES (the command's
// rebar parts; its other parts are merged in the keyword store): each rebar node
// of the first part group goes to the first node of the second group within
// the tolerance (resolved to the end of its chain), which takes its mass and
// its trusses. The partners are found on a grid of cells as large as the
// tolerance.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "connectors/rebar/rebar_records.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model/tables/tables_internal.h"
#include "model_sets.h"
#include "util.h"

using namespace rebar;

namespace {

constexpr int32_t kw = kKeywordMergeDuplicatedNodes;

// The part user IDs of one entity of command k (type in field `type_field`,
// ID in the next).
std::vector<int32_t> entity_parts(int32_t k, int32_t type_field) {
  const int32_t type = tables::int_word(kw, k, type_field);
  const int32_t id = tables::int_word(kw, k, type_field + 1);
  std::vector<int32_t> list;
  if (type == kEntityPartSet || type == kEntityAll) {
    int32_t set_id = type == kEntityAll ? -100 : id, count = 0;
    mark_parts_in_set_(list, count, set_id, 0);
    if (set_id == -1) error1_(kw, k, 1, type_field + 1, kMsgInvalidPartSetId, 1, id, 0, 0);
    list.resize(static_cast<size_t>(std::max(count, 0)));
  } else if (type == kEntityPart) {
    if (part_u2i_(id, 0) == 0) error1_(kw, k, 1, type_field + 1, kMsgInvalidPartId, 1, id, 0, 0);
    list.push_back(id);
  } else {
    error1_(kw, k, 1, type_field, kMsgInvalidEntityType, 1, type, 0, 0);
  }
  return list;
}

// Cell of a point on the grid of cell size `size` from origin o.
using Cell = std::array<int64_t, 3>;
Cell cell_of(const double* x, const double* o, double size) {
  Cell c;
  for (int a = 0; a < 3; ++a) c[a] = static_cast<int64_t>(std::floor((x[a] - o[a]) / size));
  return c;
}

int32_t chain_end(const std::vector<int32_t>& to, int32_t e) {
  // Merges only lead to nodes already in place, so chains end; the bound
  // guards the loop all the same.
  for (size_t step = 0;
       step < to.size() && to[static_cast<size_t>(e)] != 0 && to[static_cast<size_t>(e)] != e;
       ++step)
    e = to[static_cast<size_t>(e)];
  return e;
}

}  // namespace

void init_rebar_merge_() {
  const int32_t commands = keyword_command_count(kw);
  const int32_t n = nodes();
  if (commands == 0 || n == 0) return;
  std::vector<int32_t> rebar_part_ids;
  for (int32_t p = 1; p <= parts(); ++p) rebar_part_ids.push_back(iglob(p, 1));
  std::vector<int32_t> a(static_cast<size_t>(n) + 1), b(a.size());
  for (int32_t k = 1; k <= commands; ++k) {
    std::fill(a.begin(), a.end(), 0);
    std::fill(b.begin(), b.end(), 0);
    std::vector<int32_t> first = entity_parts(k, 1), second = entity_parts(k, 3);
    // Each merge takes its own parts: the nodes of parts with elements were
    // merged in the keyword store, the rebar nodes are merged here.
    for (auto* list : {&first, &second})
      std::erase_if(*list, [&](int32_t id) {
        return std::find(rebar_part_ids.begin(), rebar_part_ids.end(), id) == rebar_part_ids.end();
      });
    auto in = [](const std::vector<int32_t>& list, int32_t id) {
      return std::find(list.begin(), list.end(), id) != list.end();
    };
    for (int32_t r = 1; r <= n; ++r) {
      const int32_t id = iglob(inode(r, kNodePart), 1);
      if (in(first, id)) a[r] = r;
      if (in(second, id)) b[r] = r;
    }
    const double tol = tables::real_word(kw, k, 1);
    if (tol > 0.0) {
      // Second-group nodes sorted by cell.
      double o[3] = {1e300, 1e300, 1e300};
      for (int32_t r = 1; r <= n; ++r) {
        if (b[r] == 0) continue;
        const double* x = coord(inode(r, kNodeIndex));
        for (int c = 0; c < 3; ++c) o[c] = std::min(o[c], x[c]);
      }
      std::vector<std::pair<Cell, int32_t>> cells;
      for (int32_t r = 1; r <= n; ++r)
        if (b[r] != 0) cells.emplace_back(cell_of(coord(inode(r, kNodeIndex)), o, tol), r);
      std::sort(cells.begin(), cells.end());
      for (int32_t j = 1; j <= n; ++j) {
        if (a[j] == 0 || cells.empty()) continue;
        const double* xj = coord(inode(j, kNodeIndex));
        const Cell cj = cell_of(xj, o, tol);
        int32_t partner = 0;
        for (int64_t dz = -1; dz <= 1; ++dz)
          for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
              const Cell c = {cj[0] + dx, cj[1] + dy, cj[2] + dz};
              auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(c, 0));
              for (; it != cells.end() && it->first == c; ++it) {
                const int32_t q = it->second;
                if (q == j || (partner != 0 && q > partner)) continue;
                // A node of both groups merges only into a lower node of both.
                if (b[j] != 0 && a[q] != 0 && q > j) continue;
                if (distance(xj, coord(inode(q, kNodeIndex))) < tol) partner = q;
              }
            }
        if (partner == 0) continue;
        const int32_t target = chain_end(a, partner);
        if (target == j) continue;
        a[j] = target;
        double& mj = db_at(slot::ip_node_mass, inode(j, kNodeIndex));
        db_at(slot::ip_node_mass, inode(target, kNodeIndex)) += mj;
        mj = 0.0;
      }
    }
    for (int32_t r = 1; r <= n; ++r)
      if (a[r] == 0) a[r] = r;
    for (int32_t t = 1; t <= trusses(); ++t) {
      for (int end = 0; end < 2; ++end) {
        const int32_t e = chain_end(a, itruss(t, kTrussEnd1 + end));
        itruss(t, kTrussEnd1 + end) = e;
        itruss(t, kTrussNode1 + end) = inode(e, kNodeIndex);
      }
      // A bar whose two ends were merged into one node has no length left.
      if (itruss(t, kTrussEnd1) == itruss(t, kTrussEnd2))
        error0_(kw, k, 1, 5, kMsgDistanceToleranceTooLarge, 1);
    }
  }
}
