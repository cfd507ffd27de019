// The run-time cut along trim lines: the model arrays one cut works on, the
// per-call scratch, and the repairs and higher-order node re-placement that
// run on the new positions before they are written back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Model arrays of the cut, taken afresh from the model database (1-based
// node, face and element numbers index them through the helpers).
struct TrimModel {
  int32_t nodes = 0, faces = 0, hexc = 0, pric = 0;
  const double* coord = nullptr;      // ip_node_coord (before the cut)
  const double* node_norm = nullptr;  // ip_node_norm
  const int32_t* node_ext = nullptr;  // ip_node_ext
  const int32_t* face1 = nullptr;     // ip_face_1, 6 per face
  const int32_t* face_ext = nullptr;  // ip_face_ext
  const double* face_norm = nullptr;  // ip_face_norm
  const double* face_area = nullptr;  // ip_face_area
  const int32_t* node_face_ptr = nullptr;
  const int32_t* node_face_list = nullptr;
  const int32_t* ccon1 = nullptr;  // node-to-element pointers
  const int32_t* ccon2 = nullptr;  // (element, class) pairs
  const int32_t* hexc_node = nullptr;
  const int32_t* pric_node = nullptr;
  double* xproj = nullptr;   // ip_trim_xproj
  int32_t* iproj = nullptr;  // ip_trim_iproj

  static TrimModel current();
  const int32_t* hexc_nodes(int32_t e) const { return hexc_node + 64LL * (e - 1); }
  const int32_t* pric_nodes(int32_t e) const { return pric_node + 40LL * (e - 1); }
  double* x(int32_t n) const { return xproj + 3LL * (n - 1); }
  bool projected(int32_t n) const { return iproj[n - 1] != 0; }
  std::span<const int32_t> faces_of(int32_t n) const {
    const int32_t a = node_face_ptr[n - 1], b = node_face_ptr[n];
    return {node_face_list + (a - 1), static_cast<size_t>(b - a)};
  }
  int32_t face_type(int32_t f) const { return face1[6LL * (f - 1) + 4]; }
  const int32_t* face_corners(int32_t f) const { return face1 + 6LL * (f - 1); }
};

// Scratch of one call in which a line acts: per node the nearest segment
// (first point index, 0 for none), the side of the cut, the cut-face normal
// and the cut-surface normal of the nearest segment; per face the stamp of
// the last element that collected it.
struct TrimScratch {
  std::vector<int32_t> segment, side, face_stamp;
  std::vector<double> cut_face_normal, cut_normal;
  std::vector<uint8_t> rigid;  // 1 for a node of a rigid body, by node index
  int32_t stamp = 0;
  void allocate(int32_t nodes, int32_t faces);
};

// 1 for a node of a rigid body, by node number (entry 0 unused): the cuts
// leave such nodes where their body carries them.
std::vector<uint8_t> rigid_body_node_marks(int32_t nodes);

// The line as the repairs see it: its points (three reals each, in stored
// order) and the indices in ip_trim_line of its first and last points.
struct TrimLineView {
  const double* points = nullptr;  // ip_trim_line, point k at 3(k - 1)
  int32_t first = 0, last = 0;
  const double* q(int32_t k) const { return points + 3LL * (k - 1); }
};

// Repairs over every hexc element and every quadrilateral face of the model;
// they move corner nodes in xproj only.
void trim_repair_kinks_(const TrimModel& m, const TrimScratch& s, const TrimLineView& line);
void trim_repair_opposite_edges_(const TrimModel& m, const TrimScratch& s);
void trim_repair_folds_(const TrimModel& m, const double* d);

// Higher-order node re-placement of one element from its corners in xproj.
void trim_adjust_internal_hexc_(int32_t element, const double* d, const TrimModel& m,
                                TrimScratch& s);
void trim_adjust_internal_pric_(int32_t element, const double* d, const TrimModel& m,
                                TrimScratch& s);
