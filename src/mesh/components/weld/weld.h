// Weld-bead generation: fillet sections fitted to the plate surfaces at every
// station of a node path, swept into hexahedra and written to "weld.k".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace weld {

using V = std::array<double, 3>;

// The mesh the projections work on: faces of six words (four node indices,
// the fourth 0 for a triangle, the face type, odd for triangles, one unused),
// unit face normals, node coordinates and node normals (three per entry), and
// the node-to-element lists (per node the start of its entries; entries of
// element index and class). Every index counts from 1.
struct Mesh {
  const int32_t* face = nullptr;
  const double* face_normal = nullptr;
  const double* coord = nullptr;
  const double* node_normal = nullptr;  // null: every node normal is 0
  const int32_t* ccon1 = nullptr;
  const int32_t* ccon2 = nullptr;
  int32_t faces = 0;

  int32_t corner(int32_t f, int k) const { return face[6 * (f - 1) + k - 1]; }
  bool triangle(int32_t f) const { return face[6 * (f - 1) + 4] % 2 != 0; }
  V x(int32_t n) const {
    return {coord[3 * (n - 1)], coord[3 * (n - 1) + 1], coord[3 * (n - 1) + 2]};
  }
  V normal(int32_t f) const {
    return {face_normal[3 * (f - 1)], face_normal[3 * (f - 1) + 1], face_normal[3 * (f - 1) + 2]};
  }
  V node_n(int32_t n) const {
    if (node_normal == nullptr) return {0.0, 0.0, 0.0};
    return {node_normal[3 * (n - 1)], node_normal[3 * (n - 1) + 1], node_normal[3 * (n - 1) + 2]};
  }
};

// A projection onto one triangle: the point, its weighted distance and the
// coefficients of Q - P1 = alpha (P2 - P1) + beta (P3 - P1) + gamma D.
struct Hit {
  V point{};
  double distance = 0.0, alpha = 0.0, beta = 0.0, gamma = 0.0;
};

// Projects q onto the triangle p1, p2, p3 along d. Inside (with 1e-6 margins)
// the foot point at |gamma|; outside the nearest corner or edge point at
// sqrt(gamma^2 + 10 d^2). A singular system gives no candidate (false).
bool weld_project_2_(const V& p1, const V& p2, const V& p3, const V& q, const V& d, Hit& hit);

// The faces a projection scans, with a uniform grid of their bounding boxes
// so that a query visits only faces that can hold its answer. Answers are
// those of a scan of the whole list in order: the first face in list order
// that reaches the smallest distance.
class FaceList {
 public:
  FaceList(const Mesh& mesh, std::vector<int32_t> faces, bool indexed = true);
  const std::vector<int32_t>& faces() const { return faces_; }
  bool indexed() const { return !cell_start_.empty(); }
  // The first search radius of a query.
  double reach() const { return cell_; }
  // Ascending list positions of the faces whose boxes lie within r of q;
  // true when the search box held the whole grid (every face was seen).
  bool within(const V& q, double r, std::vector<int32_t>& positions) const;

 private:
  std::vector<int32_t> faces_;
  std::vector<double> box_;  // per position: lower x, y, z, upper x, y, z
  V origin_{}, top_{};
  double cell_ = 1.0;
  std::array<int32_t, 3> cells_{};
  std::vector<int32_t> cell_start_, cell_items_;
  mutable std::vector<uint32_t> stamp_;
  mutable uint32_t visit_ = 0;
};

// Projects q onto the best qualifying face of the list: mode 1 takes faces
// with n.s > threshold, mode 2 those with n.s < threshold; along d when
// along_d, else along each face's normal. Quadrilaterals as the triangles
// (1, 2, 3) and (1, 3, 4). point and face are left as they are when no face
// qualifies (false).
bool weld_project_(const Mesh& mesh, const FaceList& list, const V& d, bool along_d, const V& s,
                   int mode, double threshold, const V& q, V& point, int32_t& face);

// The five faces nearest to q (straight distance to the projection along the
// face normal, at most dmax), skipping faces with a node in an element of
// `node`. Empty slots hold face 0 at 1e20.
struct Nearest {
  std::array<int32_t, 5> face{};
  std::array<double, 5> distance{};
};
Nearest weld_nearest_(const Mesh& mesh, const FaceList& list, int32_t node, const V& q,
                      double dmax);

// The leg factor 1 / (sqrt 2 cos(acos(c) / 2)) with its limits.
double weld_leg_factor_(double c);

// Element counts of intervals of the given lengths for `elements` in total:
// each rounded share at least 1, the largest reduced while the sum exceeds it.
std::vector<int32_t> weld_element_counts_(const std::vector<double>& lengths, int32_t elements);

// One command's input.
struct Command {
  int32_t set_id = 0, type = 0, part_id = 0, elements = 0, node1 = 0, node2 = 0, bend2 = 0,
          bend1 = 0;
  double throat = 0.0, root_offset = 0.0;
};

// The section points of every station (stations x section nodes), the
// turning angles and the orientation flag of one path.
struct Stations {
  int32_t ns = 0;
  std::vector<V> points;
  std::vector<double> theta;
  bool flipped = false;
  // A station without two leg directions or with a point not finite: the
  // path does not run along a joint of two plates.
  bool legless = false;
  // The field to blame: 1 the path, 7 or 8 a given node on the path's line.
  int32_t legless_field = 1;
};

// Section nodes per type and whether each is snapped to the plates.
int32_t section_node_count(int32_t type);
bool section_node_snapped(int32_t type, int32_t c);

// The exterior faces near the path (node boxes overlapping the path's box
// widened by 0.01 of its diagonal plus h).
std::vector<int32_t> weld_face_list(const Mesh& mesh, const std::vector<int32_t>& exterior,
                                    const std::vector<int32_t>& path, double h);

// Fits the section at every station of the path (internal node indices; a
// closed path repeats its first node at the end).
Stations weld_stations(const Mesh& mesh, const FaceList& face_list, const Command& c,
                       const std::vector<int32_t>& path, int32_t node1, int32_t node2);

// Snaps a point to the nearest face of the list (every face qualifies).
V weld_snap(const Mesh& mesh, const FaceList& face_list, const V& q);

// The written bead of one command: output stations of section points and the
// elements as section-node numbers counted from 1 over the written stations.
struct Bead {
  std::vector<V> nodes;
  std::vector<std::array<int32_t, 8>> elements;  // node numbers within the bead, from 1
};
// 0 when the bead was built, else the field (card 1) of the faulty value.
int32_t weld_bead(const Mesh& mesh, const FaceList& face_list, const Command& c,
                  const std::vector<int32_t>& path, const Stations& s, Bead& bead);

// The model's exterior faces, their normals and the node normals, as the
// database holds them now.
Mesh model_mesh();

}  // namespace weld
