// Cost of the node and element table build of the model build: the node
// tables, the node-to-element incidence, the element ID tables, the
// per-class tables sorted by part and ID, the part element lists and the
// solid groups, on blocks of linear hexahedra built in memory (node and
// element IDs in descending order, so that both tables are really sorted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "database.h"
#include "class_arrays.h"
#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model_tables.h"

namespace {

// Counts of elements, not nodes, along each direction. A direction of 100 elements has 101 node
// planes, which is why the node loops below run up to and including the count.
struct Block {
  int32_t nx, ny, nz;
};

// A fresh database holding the NODE, PART and ELEMENT_SOLID commands of the block.
void store_block(const Block& b) {
  // The reset makes each call start from an empty database, so a repeated iteration does not
  // append to the records and tables of the last one.
  set_global_defaults_();
  db_reset_();
  clear_keyword_counts_();
  const int64_t elements = static_cast<int64_t>(b.nx) * b.ny * b.nz;
  const int64_t nodes = static_cast<int64_t>(b.nx + 1) * (b.ny + 1) * (b.nz + 1);
  db_alloc(48 * elements + 1000000, "i");
  // Eight reals per node: five in the record appended below and three for the coordinate table
  // that build_tables expands.
  db_alloc(8 * nodes + 1000000, "r");
  db_alloc(1000, "s");
  db_alloc(1000, "c");

  // The index i runs fastest and the count is taken from the top, so 100 x 10 x 10 elements give
  // node 12221 at (0, 0, 0), 12220 at (1, 0, 0) and 1 at the far corner. The product is formed in
  // 64 bits, but the ID itself must fit 32.
  const auto node_id = [&](int32_t i, int32_t j, int32_t k) {
    return static_cast<int32_t>(nodes -
                                (i + (b.nx + 1) * (j + static_cast<int64_t>(b.ny + 1) * k)));
  };
  std::vector<int32_t> ids;
  std::vector<double> xyz;
  for (int32_t k = 0; k <= b.nz; ++k)
    for (int32_t j = 0; j <= b.ny; ++j)
      for (int32_t i = 0; i <= b.nx; ++i) {
        ids.push_back(node_id(i, j, k));
        xyz.insert(xyz.end(), {double(i), double(j), double(k), 0.0, 0.0});
      }
  db_append(db_sub(slot::ip_ikey, kKeywordNode), ids);
  db_append(db_sub(slot::ip_rkey, kKeywordNode), xyz);
  // The records are appended directly to the pools, so the command counts and record lengths are
  // set by hand and must match what was appended: one integer and five reals per node.
  keyword_command_count(kKeywordNode) = static_cast<int32_t>(nodes);
  keyword_record_length(kPoolI, kKeywordNode) = 1;
  keyword_record_length(kPoolR, kKeywordNode) = 5;

  const std::vector<int32_t> part = {1, 1, 0, 0, 0};
  db_append(db_sub(slot::ip_ikey, kKeywordPart), part);
  db_append(db_sub(slot::ip_rkey, kKeywordPart), std::vector<double>(8, 0.0));
  keyword_command_count(kKeywordPart) = 1;

  // Ten integers per element: ID, part 1, then the four corners at k and the four at k + 1, both
  // in the same turning order.
  std::vector<int32_t> records;
  records.reserve(static_cast<size_t>(10 * elements));
  int32_t id = static_cast<int32_t>(elements);
  for (int32_t k = 0; k < b.nz; ++k)
    for (int32_t j = 0; j < b.ny; ++j)
      for (int32_t i = 0; i < b.nx; ++i)
        records.insert(records.end(),
                       {id--, 1, node_id(i, j, k), node_id(i + 1, j, k), node_id(i + 1, j + 1, k),
                        node_id(i, j + 1, k), node_id(i, j, k + 1), node_id(i + 1, j, k + 1),
                        node_id(i + 1, j + 1, k + 1), node_id(i, j + 1, k + 1)});
  db_append(db_sub(slot::ip_ikey, kKeywordElementSolid), records);
  keyword_command_count(kKeywordElementSolid) = static_cast<int32_t>(elements);
  keyword_record_length(kPoolI, kKeywordElementSolid) = 10;

  // build_tables sizes its arrays from these two counts, so they must be set before it runs.
  ig(kNodeCount) = static_cast<int32_t>(nodes);
  ig(kSolidCountFirst + kHexl - 1) = static_cast<int32_t>(elements);
  init_element_1_();
  count_parts_();
  db_expand(slot::ip_scratch_1, 1);
  db_expand(slot::ip_part_i2u, 1);
  db_expand(slot::ip_part_matid, 1);
  init_part_i2u_(db_view(slot::ip_part_i2u).span(), db_view(slot::ip_scratch_1).span(),
                 db_view(slot::ip_part_matid).span());
  ig(kMaterialCount) = 0;
  db_expand(slot::ip_mat_type, 1);
  db_at(slot::ip_part_matid, 1) = 1;  // no material: no history
}

template <class Slot>
auto view(Slot s) {
  return db_view(s).span();
}

// init_node_1_ ... init_solid_6_ with the arrays the driver creates between them.
void build_tables() {
  // Runs before the largest node ID is read. The arrays indexed by user ID need that length, those
  // indexed by internal number need the node count; here both are equal because the IDs have no
  // gaps.
  init_node_1_();
  const int32_t n = ig(kNodeCount), largest_node = ig(kLargestNodeId);
  db_expand(slot::ip_node_i2u, n);
  db_expand(slot::ip_node_bc, n);
  db_expand(slot::ip_node_u2i, largest_node);
  db_expand(slot::ip_node_u2k, largest_node);
  db_expand(slot::ip_node_coord, 3LL * n);
  init_node_2_(view(slot::ip_node_i2u), view(slot::ip_node_u2i), view(slot::ip_node_u2k),
               view(slot::ip_node_bc), view(slot::ip_node_coord));
  const int32_t elements = ig(kSolidCountFirst + kHexl - 1);
  // One entry more than there are nodes, so that the last node's range has an end too. The second
  // array has room for two integers at each of an element's eight corners.
  db_expand(slot::ip_node_ccon1, n + 1);
  db_expand(slot::ip_node_ccon2, 16LL * elements);
  init_solid_1_(view(slot::ip_node_ccon1));
  init_shell_1_(view(slot::ip_node_ccon1));
  const int32_t largest = ig(kLargestElementId);
  db_expand(slot::ip_element_u2i, 3LL * largest);
  db_expand(slot::ip_element_u2k, 2LL * largest);
  init_solid_2_(view(slot::ip_node_ccon1), view(slot::ip_node_ccon2), view(slot::ip_element_u2i),
                view(slot::ip_element_u2k));
  init_shell_2_(view(slot::ip_node_ccon1), view(slot::ip_node_ccon2), view(slot::ip_element_u2i),
                view(slot::ip_element_u2k));
  init_solid_4_(view(slot::ip_element_u2i), std::span<int32_t>(&ig(kSolidCountFirst), 9), largest);
  const ClassArrays& a = class_arrays(kHexl);
  db_expand(a.i2u, elements);
  db_expand(a.node, 8LL * elements);
  db_expand(a.pid, elements);
  db_expand(a.lochis, elements);
  std::array<int64_t, 9> history{};
  int32_t largest_part = 0;
  init_solid_5_(view(slot::ip_element_u2i), view(slot::ip_element_u2k), view(slot::ip_part_i2u),
                history, largest_part);
  // The block has no shells, so the shell arrays passed here are not expanded above; the shell
  // stages still run as part of the timed sequence.
  init_shell_3_(view(slot::ip_node_ccon1), view(slot::ip_node_ccon2), view(slot::ip_element_u2i),
                view(slot::ip_element_u2k), view(slot::ip_shell_i2u), view(slot::ip_shell_node),
                view(slot::ip_shell_pid), view(slot::ip_part_i2u));
  db_expand(slot::ip_part_eptr, 2);
  db_expand(slot::ip_part_elist, 2LL * elements);
  init_part_element_list_(view(slot::ip_part_eptr), view(slot::ip_part_elist));
  // Called twice: first in mode 1 with an empty span, before the group array is expanded, then in
  // mode 2 with the array.
  init_solid_6_({}, 1);
  db_expand(slot::ip_solid_group, 20);
  init_solid_6_(view(slot::ip_solid_group), 2);
}

void TableBuild(benchmark::State& state) {
  // The arguments 10000, 100000 and 1000000 give blocks of 100 x 10 x 10, 100 x 100 x 10 and 100 x
  // 100 x 100. Another argument must be a multiple of nx * ny, or the division drops elements and
  // the reported rates no longer fit the block.
  const int32_t nx = 100, ny = state.range(0) >= 100000 ? 100 : 10;
  const Block b{nx, ny, static_cast<int32_t>(state.range(0) / (nx * ny))};
  for (auto _ : state) {
    // Storing the block is kept out of the measured time, yet must be repeated because
    // build_tables expands arrays in the database it is given.
    state.PauseTiming();
    store_block(b);
    state.ResumeTiming();
    build_tables();
    benchmark::DoNotOptimize(db_at(slot::ip_hexl_i2u, 1));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(TableBuild)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
