// Slab trimming: the "TRIM_SLAB" records, the run-time planar cut, the
// smoothing of the new face's neighbourhood and the carry-over of stresses
// and history variables onto the cut geometry.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// ---- Records of ip_trim_islab (100 words per command) ---------------------------
inline constexpr int64_t kSlabRecordWords = 100;
inline constexpr int64_t kSlabCommand = 1;    // command ID while pending, -1 once cut
inline constexpr int64_t kSlabCsys = 2;       // internal coordinate-system index
inline constexpr int64_t kSlabFunction = 3;   // internal curve or function index
inline constexpr int64_t kSlabPartCount = 4;  // 0: all parts
inline constexpr int64_t kSlabFirstPart = 11;  // 11..100: part user IDs
inline constexpr int32_t kSlabMaxParts = 90;
inline constexpr int32_t kSlabDone = -1;

// Reads every command into its record (ikey: six words per command).
void init_trim_slab_1_(std::span<const int32_t> ikey, std::span<int32_t> islab);

// The cut of every pending command whose function is positive now.
void trim_slab_1_();

// ---- Node flags of one cut --------------------------------------------------------
inline constexpr int32_t kSlabNotSelected = 0;
inline constexpr int32_t kSlabKept = 1;
inline constexpr int32_t kSlabBeyond = 2;

// Kept corner neighbours of every kept node, compressed rows (0-based node
// indices; ptr has one entry per node plus one).
struct SlabNeighbours {
  std::vector<int64_t> ptr;
  std::vector<int32_t> list;
};
// The lists from the node-to-element incidence (failed elements included),
// neighbours in order of first meeting; nodes without flag 1 get none.
SlabNeighbours trim_slab_neighbours_(std::span<const int32_t> flags);

// What the smoothing reads, one entry per node (faces: per face of the table).
struct SlabSmoothInput {
  std::span<const int32_t> flags, boundary, node_ext;
  std::span<const int32_t> face_ext, face_ptr, face_list;  // face_ptr/list: 1-based
  std::span<const double> node_norm, face_norm, weight;
  const SlabNeighbours* neighbours = nullptr;
};
// Ten sequential passes of constrained neighbour averaging on xnew.
void trim_slab_smooth_(const SlabSmoothInput& in, std::span<double> xnew);

// Carries stresses and history variables of the elements around kept nodes
// from the uncut geometry coord onto the positions that ip_node_ini_coord
// holds during the call, for the elements whose material is that of part
// part_id (user ID).
void trim_slab_map_(std::span<const int32_t> flags, std::span<const double> coord, int32_t part_id);

// Bucket-grid dimensions for n elements in a box of extents l (each >= 1,
// product <= max(n, 1)).
void trim_slab_grid_size_(int64_t n, const double* l, int64_t* cells);
