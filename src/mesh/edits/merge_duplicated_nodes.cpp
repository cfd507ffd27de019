// "MERGE_DUPLICATED_NODES": nodes of a first entity that lie within the
// tolerance of nodes of a second entity are removed from the "NODE" list of
// the keyword store and replaced by those nodes in every element command.
// A bucket grid of about one node per cell keeps the search linear.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "mesh/edits/mesh_edits.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_placeholders.h"
#include "model_sets.h"
#include "model_tables.h"

namespace mesh_edits {

// Sizes the cells so that there is about one node per cell. The cell edge is the cube root of the
// box volume over the node count, and the cell counts are rounded down. A cell is therefore never
// narrower than g.cell along an axis that has more than one, which lets merge_representatives look
// only one cell to each side as long as the tolerance does not exceed g.cell.
MergeGrid merge_grid(const NodeList& nodes) {
  MergeGrid g;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int64_t r = 0; r < nodes.count; ++r)
    for (int a = 0; a < 3; ++a) {
      const double x = nodes.reals[static_cast<size_t>(5 * r + a)];
      lo[a] = std::min(lo[a], x);
      hi[a] = std::max(hi[a], x);
    }
  // The margin is taken from the largest side, so a flat mesh still gets a box of non-zero
  // thickness. Without it the volume would be zero and cell_along would divide by a zero extent.
  const double margin = 0.0001 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  for (int a = 0; a < 3; ++a) {
    g.lower[a] = lo[a] - margin;
    g.extent[a] = hi[a] - lo[a] + 2.0 * margin;
  }
  g.cell = std::cbrt(g.extent[0] * g.extent[1] * g.extent[2] / static_cast<double>(nodes.count));
  // Nodes that all coincide give zero extents and a zero cell. The negated test also catches NaN,
  // and the cell counts then stay as MergeGrid initialises them.
  if (!(g.cell > 0.0)) return g;
  for (int a = 0; a < 3; ++a)
    g.cells[a] = std::max<int64_t>(1, static_cast<int64_t>(std::floor(g.extent[a] / g.cell)));
  // Flat or slender meshes get far too many cells from the cube root. A 100 x 100 x 0 plate with
  // 10000 nodes has a box of 100.02 x 100.02 x 0.02, a cell of about 0.27 and 368 x 368 x 1 cells;
  // taking 2 off each direction ends at 100 x 100 x 1. The loop ends because every count bottoms
  // out at 1 and there is at least one node.
  while (g.cells[0] * g.cells[1] * g.cells[2] > nodes.count)
    for (int64_t& c : g.cells) c = std::max<int64_t>(1, c - 2);
  return g;
}

namespace {

// Cell index along axis a: with lower 0, extent 10 and 5 cells, x = 4.2 gives floor(2.1) = 2. The
// clamp keeps a coordinate that rounds onto or past a box face inside the grid.
int64_t cell_along(const MergeGrid& g, int a, double x) {
  const auto c = static_cast<int64_t>(
      std::floor(static_cast<double>(g.cells[a]) * (x - g.lower[a]) / g.extent[a]));
  return std::clamp<int64_t>(c, 0, g.cells[a] - 1);
}

// Follows representative links to the node that stays (bounded: a link only
// ever leads to a node that was in place when it was made).
int32_t chain_end(const std::vector<int32_t>& rep, int32_t id) {
  for (size_t step = 0; step < rep.size() && rep[static_cast<size_t>(id)] != 0; ++step)
    id = rep[static_cast<size_t>(id)];
  return id;
}

}  // namespace

// Returns, by user ID, the node that replaces each node, or 0 for a node that stays. Links are
// first gathered from entity 1 nodes to close entity 2 nodes, then followed to their ends, so
// callers need a single lookup. The marks are indexed by user ID, while cell_of, sorted and index
// deal in positions in the node list.
std::vector<int32_t> merge_representatives(const NodeList& nodes, const MergeGrid& g,
                                           std::span<const int32_t> mark1,
                                           std::span<const int32_t> mark2, double tolerance) {
  const size_t ids = mark1.size();
  std::vector<int32_t> rep(ids, 0);
  if (nodes.count == 0) return rep;
  // Node positions sorted by cell (counting sort, positions ascending in a cell).
  const int64_t nx = g.cells[0], ny = g.cells[1], nz = g.cells[2];
  std::vector<int64_t> cell_of(static_cast<size_t>(nodes.count));
  std::vector<int64_t> start(static_cast<size_t>(nx * ny * nz + 1), 0);
  for (int64_t r = 0; r < nodes.count; ++r) {
    const double* x = &nodes.reals[static_cast<size_t>(5 * r)];
    const int64_t c = cell_along(g, 0, x[0]) + nx * (cell_along(g, 1, x[1]) + ny * cell_along(g, 2, x[2]));
    cell_of[static_cast<size_t>(r)] = c;
    // Counting one slot higher makes the running sum below turn start[c] into the first slot of
    // cell c and start[c + 1] into its end.
    ++start[static_cast<size_t>(c + 1)];
  }
  for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  // fill is a moving copy of the cell starts, since start itself is still needed for the search.
  std::vector<int64_t> sorted(static_cast<size_t>(nodes.count)), fill(start.begin(), start.end() - 1);
  for (int64_t r = 0; r < nodes.count; ++r)
    sorted[static_cast<size_t>(fill[static_cast<size_t>(cell_of[static_cast<size_t>(r)])]++)] = r;
  // Position of each ID (-1: no node).
  std::vector<int64_t> index(ids, -1);
  for (int64_t r = 0; r < nodes.count; ++r) {
    const int32_t id = nodes.ids[static_cast<size_t>(r)];
    // IDs outside the mark range are left out, and if an ID occurs twice the later position wins.
    if (id > 0 && static_cast<size_t>(id) < ids) index[static_cast<size_t>(id)] = r;
  }
  const double tol2 = tolerance * tolerance;
  for (size_t s = 1; s < ids; ++s) {
    if (mark1[s] == 0 || index[s] < 0) continue;
    const int64_t rs = index[s];
    const double* xs = &nodes.reals[static_cast<size_t>(5 * rs)];
    const int64_t c = cell_of[static_cast<size_t>(rs)];
    // Undoes the cell numbering. With nx = 4 and ny = 3, cell 17 gives cx = 1, cy = 4 % 3 = 1 and
    // cz = 17 / 12 = 1, and indeed 1 + 4 * (1 + 3 * 1) = 17.
    const int64_t cx = c % nx, cy = (c / nx) % ny, cz = c / (nx * ny);
    for (int64_t kz = std::max<int64_t>(0, cz - 1); kz <= std::min(nz - 1, cz + 1); ++kz)
      for (int64_t ky = std::max<int64_t>(0, cy - 1); ky <= std::min(ny - 1, cy + 1); ++ky)
        for (int64_t kx = std::max<int64_t>(0, cx - 1); kx <= std::min(nx - 1, cx + 1); ++kx) {
          const int64_t cell = kx + nx * (ky + ny * kz);
          for (int64_t p = start[static_cast<size_t>(cell)]; p < start[static_cast<size_t>(cell + 1)]; ++p) {
            const int64_t ro = sorted[static_cast<size_t>(p)];
            const int32_t o = nodes.ids[static_cast<size_t>(ro)];
            // Candidates must be another record, have an ID within the marks and belong to entity
            // 2.
            if (ro == rs || o <= 0 || static_cast<size_t>(o) >= ids || mark2[static_cast<size_t>(o)] == 0)
              continue;
            // Within one entity the larger ID goes to the smaller.
            if (mark1[static_cast<size_t>(o)] != 0 && mark2[s] != 0 && static_cast<size_t>(o) > s)
              continue;
            const double* xo = &nodes.reals[static_cast<size_t>(5 * ro)];
            const double d0 = xo[0] - xs[0], d1 = xo[1] - xs[1], d2 = xo[2] - xs[2];
            // The comparison is strict, so a node exactly at the tolerance is not merged, and a
            // NaN distance fails it too.
            if (!(d0 * d0 + d1 * d1 + d2 * d2 < tol2)) continue;
            // Takes over the link o already has if that leads to a larger ID, otherwise o itself.
            // A later candidate overwrites an earlier one, so the result is the last match in
            // search order, not the nearest node.
            const int32_t r = std::max(rep[static_cast<size_t>(o)], o);
            if (static_cast<size_t>(r) != s) rep[s] = r;
          }
        }
  }
  for (size_t id = 1; id < ids; ++id)
    if (rep[id] != 0) {
      // Flattens chains: with rep[7] = 5 and rep[5] = 3, node 7 ends at 3, even if 7 and 3 are
      // farther apart than the tolerance. Node 5 would itself be removed, so leaving 7 pointing at
      // it would leave a reference to a missing node.
      const int32_t end = chain_end(rep, rep[id]);
      rep[id] = static_cast<size_t>(end) == id ? 0 : end;
    }
  return rep;
}

// Removes merged nodes in place, keeping the order of the rest, and returns how many went. IDs 10,
// 11, 12 with 11 merged become 10, 12 and the result is 1; the old third entry stays behind the
// new count until the caller shrinks the storage. rep must already be flattened, because each ID
// is looked up once.
int64_t compact_merged_nodes(NodeList& nodes, std::span<const int32_t> rep,
                             std::span<int32_t> hole_marks, std::span<int32_t> refine_list) {
  auto merged = [&](int32_t id) {
    return id > 0 && static_cast<size_t>(id) < rep.size() && rep[static_cast<size_t>(id)] != 0;
  };
  for (int32_t& id : refine_list)
    if (merged(id)) id = rep[static_cast<size_t>(id)];
  int64_t kept = 0;
  for (int64_t r = 0; r < nodes.count; ++r) {
    if (merged(nodes.ids[static_cast<size_t>(r)])) continue;
    if (kept != r) {
      nodes.ids[static_cast<size_t>(kept)] = nodes.ids[static_cast<size_t>(r)];
      std::copy_n(&nodes.reals[static_cast<size_t>(5 * r)], 5, &nodes.reals[static_cast<size_t>(5 * kept)]);
      // Hole marks go by node position, not by ID, so they have to move along with the node. An
      // empty span means there are none.
      if (!hole_marks.empty())
        hole_marks[static_cast<size_t>(kept)] = hole_marks[static_cast<size_t>(r)];
    }
    ++kept;
  }
  const int64_t removed = nodes.count - kept;
  nodes.count = kept;
  return removed;
}

}  // namespace mesh_edits

namespace {

using namespace mesh_edits;
constexpr int32_t kw = kKeywordMergeDuplicatedNodes;

// Element commands and their node fields (words 3 .. last).
struct ElementCommand {
  int32_t keyword, last_node_word;
};
// The longest entry ends at word 66, which makes 64 node fields and fits the 66-word buffers in
// update_connectivity.
constexpr ElementCommand kElementCommands[] = {
    {kKeywordElementLtet, 6},    {kKeywordElementSolid, 10},  {kKeywordElementQtet, 12},
    {kKeywordElementQhex, 29},   {kKeywordElementCtet, 22},   {kKeywordElementChex, 66},
    {kKeywordElementLprism, 10}, {kKeywordElementQprism, 20}, {kKeywordElementCprism, 42},
    {kKeywordElementShell, 6},
};

struct MergeCommand {
  int32_t type[2] = {0, 0}, id[2] = {0, 0}, early = 0;
  double tolerance = 0.0;
  CommandTitle title;
  int32_t line() const { return 1 + title.has_title; }
};

// Commands count from 1. The integer record holds type and ID of both entities and then the early
// flag; the tolerance is the first word of the real record.
MergeCommand read_command(int32_t k) {
  MergeCommand c;
  const int64_t at = keyword_record_length(kPoolI, kw) * (k - 1);
  const auto word = [&](int64_t w) { return db_at(db_sub(slot::ip_ikey, kw), at + w); };
  c.type[0] = word(1);
  c.id[0] = word(2);
  c.type[1] = word(3);
  c.id[1] = word(4);
  c.early = word(5);
  c.tolerance = db_at(db_sub(slot::ip_rkey, kw), keyword_record_length(kPoolR, kw) * (k - 1) + 1);
  for (int e = 0; e < 2; ++e)
    if (c.type[e] == kEntityAll) {
      // Rewriting "all" as a part set lets mark_entity treat it in its part set branch; the echo
      // shows the rewritten ID.
      c.type[e] = kEntityPartSet;
      c.id[e] = -100;
    }
  c.title = command_title(kw, k);
  return c;
}

// Marks by user ID the nodes of entity e (0 or 1) of command k.
void mark_entity(const MergeCommand& c, int32_t k, int e, std::span<int32_t> mark) {
  // Field numbers for the error messages: 1 and 2 for the first entity, 3 and 4 for the second.
  // The tolerance is reported as field 5.
  const int32_t type_field = 1 + 2 * e, id_field = 2 + 2 * e;
  std::vector<int32_t> parts;
  if (c.type[e] == kEntityPartSet) {
    int32_t set_id = c.id[e], count = 0;
    mark_parts_in_set_(parts, count, set_id, 0);
    if (set_id == -1) error1_(kw, k, c.line(), id_field, kMsgInvalidPartSetId, 1, c.id[e], 0, 0);
    parts.resize(static_cast<size_t>(std::max(count, 0)));
  } else if (c.type[e] == kEntityPart) {
    if (part_u2i_(c.id[e], 0) == 0)
      error1_(kw, k, c.line(), id_field, kMsgInvalidPartId, 1, c.id[e], 0, 0);
    parts.push_back(c.id[e]);
  } else {
    error1_(kw, k, c.line(), type_field, kMsgInvalidEntityType, 1, c.type[e], 0, 0);
  }
  // The part marks are indexed from ID 1.
  for (int32_t p : parts) mark_nodes_in_part_kw_(p, mark.subspan(1));
}

// Replaces merged node references in every element command. An element that
// would hold fewer distinct nodes than before (an edge shorter than the
// tolerance collapsed) stops the run naming the element.
void update_connectivity(std::span<const int32_t> rep, int32_t k, int32_t line) {
  std::array<int32_t, 66> before{}, after{};
  for (const ElementCommand& ec : kElementCommands) {
    const int32_t n = keyword_command_count(ec.keyword);
    const int64_t length = keyword_record_length(kPoolI, ec.keyword);
    if (n == 0 || length < ec.last_node_word) continue;
    int32_t* words = &db_at(db_sub(slot::ip_ikey, ec.keyword), 1);
    const int32_t fields = ec.last_node_word - 2;
    for (int64_t r = 0; r < n; ++r) {
      int32_t* w = words + length * r;
      bool changed = false;
      for (int32_t j = 0; j < fields; ++j) {
        const int32_t id = w[j + 2];
        before[static_cast<size_t>(j)] = after[static_cast<size_t>(j)] = id;
        if (id > 0 && static_cast<size_t>(id) < rep.size() && rep[static_cast<size_t>(id)] != 0) {
          after[static_cast<size_t>(j)] = rep[static_cast<size_t>(id)];
          changed = true;
        }
      }
      if (!changed) continue;
      // Takes the array by value, so sorting does not disturb the node order that is written back.
      auto distinct = [fields](std::array<int32_t, 66> v) {
        std::sort(v.begin(), v.begin() + fields);
        return std::unique(v.begin(), v.begin() + fields) - v.begin();
      };
      // Compares with the count before, not with the number of fields, so an element that already
      // repeats a node is accepted. A shell 1, 2, 3, 3 has three distinct nodes and may keep
      // three, while 1, 2, 3, 4 with 2 replaced by 3 drops from four to three and is reported.
      if (distinct(after) < distinct(before))
        error1_(kw, k, line, 5, kMsgDistanceToleranceTooLarge, 1, w[0], 0, 0);
      std::copy_n(after.begin(), fields, w + 2);
    }
  }
}

void echo_command(const MergeCommand& c, int32_t merged) {
  echo_text("  TITLE", c.title.text);
  for (int e = 0; e < 2; ++e) {
    const std::string n = std::to_string(e + 1);
    echo_text("  Entity type " + n, entity_type_name(c.type[e]));
    echo_int("  Entity ID " + n, c.id[e]);
  }
  echo_real("  Tolerance", c.tolerance);
  echo_text("  Early merge", c.early == 1 ? "yes" : "no");
  echo_int("  Number of merged nodes", merged);
  write_blank_();
}

int32_t largest_id(const NodeList& nodes) {
  int32_t largest = 0;
  for (int64_t r = 0; r < nodes.count; ++r) largest = std::max(largest, nodes.ids[static_cast<size_t>(r)]);
  return largest;
}

// The spans point straight into the keyword store, so compacting through them edits the "NODE"
// list itself. Each node has five reals, of which the first three are its coordinates.
NodeList node_list() {
  NodeList nodes;
  nodes.count = keyword_command_count(kKeywordNode);
  if (nodes.count == 0) return nodes;
  nodes.ids = {&db_at(db_sub(slot::ip_ikey, kKeywordNode), 1), static_cast<size_t>(nodes.count)};
  nodes.reals = {&db_at(db_sub(slot::ip_rkey, kKeywordNode), 1), static_cast<size_t>(5 * nodes.count)};
  return nodes;
}

// Runs one command: marks both entities, finds the replacements, compacts the node list, shrinks
// the storage and finally renumbers the elements. The data must be compacted before the storage
// shrinks, or kept nodes at the tail would be cut off.
void merge_command(int32_t k, int32_t mode, std::span<int32_t> info, std::vector<int32_t>& refine,
                   int32_t refine_count) {
  const MergeCommand c = read_command(k);
  NodeList nodes = node_list();
  if (nodes.count == 0) return;
  // One more than the largest ID, so that the marks and rep can be indexed by user ID directly.
  const size_t ids = static_cast<size_t>(largest_id(nodes)) + 1;
  std::vector<int32_t> mark1(ids, 0), mark2(ids, 0);
  mark_entity(c, k, 0, mark1);
  mark_entity(c, k, 1, mark2);
  // Parts without element nodes (rebar parts) are merged by the rebar set-up
  // under its own rules; with nothing to merge here the tolerance is its.
  const auto none = [](const std::vector<int32_t>& m) {
    return std::find(m.begin(), m.end(), 1) == m.end();
  };
  if (none(mark1) || none(mark2)) {
    if (mode == 2) echo_command(c, info[static_cast<size_t>(10 * (k - 1))]);
    return;
  }
  const MergeGrid grid = merge_grid(nodes);
  // The search looks only at adjacent cells, so a tolerance larger than a cell could miss pairs.
  if (c.tolerance > grid.cell) error0_(kw, k, c.line(), 5, kMsgDistanceToleranceTooLarge, 1);
  if (c.tolerance <= 0.0) error0_(kw, k, c.line(), 5, kMsgTooSmallTolerance, 1);
  const std::vector<int32_t> rep = merge_representatives(nodes, grid, mark1, mark2, c.tolerance);
  // Hole marks exist only in the last call, after holes were trimmed.
  std::span<int32_t> holes;
  if (mode == 2 && keyword_command_count(kKeywordTrimHole) > 0 &&
      db_capacity(kPoolI, slot::ip_trim_nhole) >= nodes.count)
    holes = db_view(slot::ip_trim_nhole).span().first(static_cast<size_t>(nodes.count));
  // Each refinement face takes four words; the minimum keeps the span inside the vector.
  const size_t refine_words = std::min(refine.size(), 4 * static_cast<size_t>(std::max(refine_count, 0)));
  const int64_t before = nodes.count;
  const int64_t removed = compact_merged_nodes(nodes, rep, holes, std::span(refine).first(refine_words));
  // Adds up over the calls, so the echo in mode 2 includes nodes merged by the same command in an
  // earlier call.
  info[static_cast<size_t>(10 * (k - 1))] += static_cast<int32_t>(removed);
  ig(kLargestNodeId) = largest_id(nodes);
  if (mode == 2) echo_command(c, info[static_cast<size_t>(10 * (k - 1))]);
  if (removed > 0) {
    // A negative amount shrinks the arrays: one word per node for the IDs, five for the reals. The
    // spans in nodes are not used from here on.
    db_expand(db_sub(slot::ip_ikey, kKeywordNode), -removed);
    db_expand(db_sub(slot::ip_rkey, kKeywordNode), -5 * removed);
    if (!holes.empty()) db_expand(slot::ip_trim_nhole, -removed);
  }
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(before - removed);
  ig(kNodeCount) = keyword_command_count(kKeywordNode);
  update_connectivity(rep, k, c.line());
}

}  // namespace

// Mode 0 runs only the commands whose early flag is set, the other modes run them all, and mode 2
// also prints the echo. The largest node ID is refreshed even when there is no merge command.
// Commands run in input order, each on the node list left by the one before.
void init_merge_nodes_(int32_t mode, std::span<int32_t> work, std::vector<int32_t>& refine_faces,
                       int32_t& refine_face_count) {
  if (keyword_command_count(kKeywordNode) == 0) return;
  NodeList nodes = node_list();
  ig(kLargestNodeId) = largest_id(nodes);
  const int32_t commands = keyword_command_count(kw);
  if (mode == 2 && commands > 0) echo_heading("[ MERGE DUPLICATED NODES ]");
  for (int32_t k = 1; k <= commands; ++k) {
    if (mode == 0 && db_at(db_sub(slot::ip_ikey, kw), keyword_record_length(kPoolI, kw) * (k - 1) + 5) == 0)
      continue;
    ig(kMessageCommandIndex) = k;
    merge_command(k, mode, work, refine_faces, refine_face_count);
  }
}
