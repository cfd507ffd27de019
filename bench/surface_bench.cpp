// Surface geometry on a block of about 100,000 distorted hexl elements: face
// centres, normals and areas of every face, element sizes, and node normals
// from the exterior faces; at 1 thread and at all cores (the argument is the
// thread count, 0 = all).
//
// Counters: "per_face" seconds per face (face areas), "per_element" seconds
// per element (sizes), "per_exterior_face" seconds per exterior face (node
// normals).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "class_arrays.h"
#include "database.h"
#include "db_put.h"
#include "distorted_block.h"
#include "element_classes.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_directory.h"
#include "surface_geometry.h"

namespace {

// 47 x 47 x 46 cells give 101,614 elements on 48 x 48 x 47 = 108,288 nodes. They share 311,375
// distinct faces, of which 13,066 lie on the boundary.
constexpr int kCells[3] = {47, 47, 46};

// The block with its face list (each face once, corners in the order of its
// first element), exterior flags of the boundary faces and the node-to-face
// list.
struct Block {
  int64_t elements = 0, nodes = 0, faces = 0, exterior = 0;
  // The pools are allocated after the reset and before the first put. The face list is worked out
  // in local vectors first, so only finished arrays go into the database.
  Block() {
    db_reset_();
    clear_keyword_counts_();
    set_global_defaults_();
    for (const char* pool : {"i", "r", "s", "c"}) db_alloc(1 << 20, pool);
    const int gx = kCells[0] + 1, gy = kCells[1] + 1, gz = kCells[2] + 1;
    nodes = int64_t{gx} * gy * gz;
    const double h = 0.01;
    const DistortedBlock block = distorted_block(kCells, h);
    const std::vector<double>& coord = block.coord;
    const std::vector<int32_t>& node = block.node;
    elements = static_cast<int64_t>(node.size()) / 8;
    // Faces.
    std::map<std::array<int32_t, 4>, int32_t> found;
    // face1 holds six words per face: four corner nodes, then 2 and 0. element_face holds six face
    // numbers per element, in local face order. uses counts the elements that touch each face.
    std::vector<int32_t> face1, element_face, uses;
    for (int64_t e = 0; e < elements; ++e)
      for (int f = 1; f <= 6; ++f) {
        std::array<int32_t, 4> c{};
        for (int k = 0; k < 4; ++k) c[k] = node[8 * e + local_face_corner(kHexl, f, k + 1) - 1];
        // Two neighbours list their common face in different corner orders, so the sorted corners
        // serve as the key. The unsorted c is what gets stored, which keeps the order of the first
        // element.
        std::array<int32_t, 4> key = c;
        std::sort(key.begin(), key.end());
        // Face numbers start at 1: the first face gets uses.size() + 1 = 1. For a known key
        // try_emplace leaves the stored number alone and the new one is dropped.
        auto [it, fresh] = found.try_emplace(key, static_cast<int32_t>(uses.size() + 1));
        if (fresh) {
          face1.insert(face1.end(), c.begin(), c.end());
          face1.push_back(2), face1.push_back(0);
          uses.push_back(0);
        }
        ++uses[it->second - 1];
        element_face.push_back(it->second);
      }
    faces = static_cast<int64_t>(uses.size());
    std::vector<int32_t> ext(faces), f4(faces + 1, 1);
    // A face between two elements was counted twice and a boundary face once, so a count of 1
    // marks it exterior. The same pass sums the flags into exterior.
    for (int64_t f = 0; f < faces; ++f) exterior += (ext[f] = uses[f] == 1 ? 1 : 0);
    std::vector<std::vector<int32_t>> of(nodes);
    // Counting down puts the highest face number first in each node's list.
    for (int64_t f = faces; f >= 1; --f)
      for (int k = 0; k < 4; ++k) of[face1[6 * (f - 1) + k] - 1].push_back(static_cast<int32_t>(f));
    // Offsets start at 1: the faces of node n are entries ptr[n - 1] to ptr[n] - 1 of list. A
    // block corner with three faces as node 1 gives ptr = 1, 4.
    std::vector<int32_t> ptr{1}, list;
    for (const auto& v : of) {
      list.insert(list.end(), v.begin(), v.end());
      ptr.push_back(static_cast<int32_t>(list.size()) + 1);
    }
    ig(kNodeCount) = static_cast<int32_t>(nodes);
    ig(kFaceCount) = static_cast<int32_t>(faces);
    ig(kSolidCountFirst + kHexl - 1) = static_cast<int32_t>(elements);
    put(slot::ip_node_coord, coord);
    put(slot::ip_node_velo, std::vector<double>(3 * nodes, 0.0));
    put(slot::ip_face_1, face1);
    put(slot::ip_face_4, f4);
    put(slot::ip_face_5, std::vector<int32_t>{0});
    put(slot::ip_face_ext, ext);
    put(slot::ip_face_static, std::vector<int32_t>(faces, 0));
    for (slot::R s :
         {slot::ip_face_area, slot::ip_face_size, slot::ip_face_vmax, slot::ip_face_padding})
      put(s, std::vector<double>(faces, 0.0));
    for (slot::R s : {slot::ip_face_norm, slot::ip_face_center})
      put(s, std::vector<double>(3 * faces, 0.0));
    put(slot::ip_node_face_ptr, ptr);
    put(slot::ip_node_face_list, list);
    for (slot::I s : {slot::ip_node_static, slot::ip_node_free})
      put(s, std::vector<int32_t>(nodes, 0));
    put(slot::ip_node_norm, std::vector<double>(3 * nodes, 0.0));
    put(slot::ip_node_rad, std::vector<double>(3 * nodes, 0.0));
    put(slot::ip_node_area, std::vector<double>(nodes, 0.0));
    put(slot::ip_hexl_face, element_face);
    // Eight equal volumes per element, each an eighth of the undistorted cell: 0.01^3 / 8 =
    // 1.25e-7. The distortion of the nodes does not enter.
    put(slot::ip_hexl_volume, std::vector<double>(8 * elements, h * h * h / 8.0));
    put(slot::ip_hexl_esize, std::vector<double>(elements, 0.0));
    std::vector<double> sf(4 * elements, 0.0);
    for (int64_t e = 0; e < elements; ++e) sf[4 * e + 3] = 1.0;
    put(slot::ip_hexl_size_sf, sf);
  }
};

// Built on the first call and shared by every benchmark and repetition, so the build stays outside
// the timed loops. Results written by one benchmark remain in the database for the next.
Block& block() {
  static Block b;
  return b;
}

// The OpenMP setting outlasts a benchmark, so each one sets it anew.
void set_threads(const benchmark::State& state) {
  omp_set_num_threads(state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0)));
}

void BM_FaceArea(benchmark::State& state) {
  Block& b = block();
  set_threads(state);
  const FaceAreaArrays a = face_area_arrays();
  for (auto _ : state) compute_face_area_1_(a, static_cast<int32_t>(b.faces), 0);
  // The invariant rate is faces times iterations over elapsed time; kInvert turns it into seconds
  // per face. One pass over 311,375 faces in 3.11 ms reads about 10 ns.
  state.counters["per_face"] = benchmark::Counter(
      static_cast<double>(b.faces),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ElementSize(benchmark::State& state) {
  Block& b = block();
  set_threads(state);
  // The constructor leaves the face areas at zero and the size pass takes them as input. Computing
  // them here, untimed, lets this benchmark run without BM_FaceArea before it.
  compute_face_area_1_(face_area_arrays(), static_cast<int32_t>(b.faces), 0);
  for (auto _ : state)
    compute_element_size_2_(
        db_view(slot::ip_face_area).data(), db_view(slot::ip_hexl_volume).data(),
        db_view(slot::ip_hexl_face).data(), db_view(slot::ip_hexl_esize).data(),
        db_view(slot::ip_hexl_size_sf).data(), kHexl, 8, 6, b.elements, 0.96, 4);
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(b.elements),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NodeNormal(benchmark::State& state) {
  Block& b = block();
  set_threads(state);
  const NodeNormalArrays a = node_normal_arrays_();
  for (auto _ : state) update_node_normal_2_(a);
  // Divided by the exterior faces only, not by all faces of the block.
  state.counters["per_exterior_face"] = benchmark::Counter(
      static_cast<double>(b.exterior),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Wall-clock time is used because the main thread's CPU time would not show the work of the other
// OpenMP threads.
BENCHMARK(BM_FaceArea)->Arg(1)->Arg(3)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementSize)->Arg(1)->Arg(3)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeNormal)->Arg(1)->Arg(3)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
