// Shared set-up of the mesh-topology tests: block meshes written as deck
// commands, the model tables built through the tables fixture, then the face
// and edge passes and the node passes in the driver's order.
#pragma once

#include <set>
#include <tuple>

#include "model_topology.h"
#include "model/tables/tables_fixture.h"

class TopologyTest : public TablesTest {
 public:
  // Node ID of grid point (i, j, k) of a block of nx x ny x nz cells.
  int32_t grid_id(int i, int j, int k) const { return 1 + i + (nx_ + 1) * (j + (ny_ + 1) * k); }
  // Nodes of a block of unit cells with IDs from grid_id.
  void block_nodes(int nx, int ny, int nz) {
    nx_ = nx, ny_ = ny;
    for (int k = 0; k <= nz; ++k)
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) node(grid_id(i, j, k), i, j, k);
  }
  std::vector<int32_t> hex_nodes(int i, int j, int k) const {
    return {grid_id(i, j, k),
            grid_id(i + 1, j, k),
            grid_id(i + 1, j + 1, k),
            grid_id(i, j + 1, k),
            grid_id(i, j, k + 1),
            grid_id(i + 1, j, k + 1),
            grid_id(i + 1, j + 1, k + 1),
            grid_id(i, j + 1, k + 1)};
  }
  // A block of hexl elements in part 1 (material 1 elastic, 2 rigid).
  void hexl_block(int nx, int ny, int nz) {
    block_nodes(nx, ny, nz);
    materials({{1, 1, 7850.0}, {2, 4, 7850.0}});
    part({1}, 1);
    int32_t id = 1;
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) element(kHexl, id++, 1, hex_nodes(i, j, k));
  }
  // CHANGE_P-ORDER of a part to the order.
  void change_order(int32_t part_id, int32_t order) {
    store(kKeywordChangePOrder, {6, part_id, order, 0}, {}, padded("", 80));
  }

  // The face pass, the arrays sized as the driver sizes them, the completion.
  void build_faces() {
    build_all();
    int64_t t = 0, h = 0, p = 0;
    for (int32_t c = 1; c <= kSolidClassCount; ++c)
      (is_tetrahedron(c) ? t : is_hexahedron(c) ? h : p) += ig(kSolidCountFirst + c - 1);
    const int64_t shells = ig(kShellCount);
    const int64_t f0 = 6 * h + 4 * t + 5 * p + shells, e0 = 12 * h + 6 * t + 9 * p + 4 * shells;
    db_expand(slot::ip_face_1, 6 * f0);
    db_expand(slot::ip_face_2, f0 + 1);
    db_expand(slot::ip_face_3, 4 * f0);
    db_expand(slot::ip_face_7, 2 * f0);
    db_expand(slot::ip_edge_1, 6 * e0);
    db_expand(slot::ip_edge_2, e0 + 1);
    db_expand(slot::ip_edge_3, 4 * e0);
    init_face_1_(non_corner_);
    const int64_t f = ig(kFaceCount), e = ig(kEdgeCount);
    db_expand(slot::ip_face_1, -6 * (f0 - f));
    db_expand(slot::ip_face_2, -(f0 - f));
    db_expand(slot::ip_edge_1, -6 * (e0 - e));
    db_expand(slot::ip_edge_2, -(e0 - e));
    db_expand(slot::ip_face_4, f + 1);
    db_expand(slot::ip_face_5, non_corner_);
    db_expand(slot::ip_face_6, 4 * f);
    db_expand(slot::ip_face_neigh, 4 * f);
    db_expand(slot::ip_face_ext, f);
    db_expand(slot::ip_scratch_1, f);
    for (int32_t c = 1; c <= kSolidClassCount; ++c) {
      const int64_t n = ig(kSolidCountFirst + c - 1);
      db_expand(class_arrays(c).face, kClassFaces[c] * n);
      db_expand(class_arrays(c).edge, kClassEdges[c] * n);
    }
    db_expand(slot::ip_shell_edge, 4 * shells);
    db_expand(slot::ip_shell_face, shells);
    nf_ = ig(kNodeCount);
    init_face_2_();
  }
  // The node tables grown by the generated nodes, then the node passes.
  void build_generated_nodes() {
    const int32_t n = ig(kNodeCount), added = n - nf_;
    db_expand(slot::ip_node_i2u, added);
    db_expand(slot::ip_node_u2i, added);
    db_expand(slot::ip_node_u2k, added);
    db_expand(slot::ip_node_bc, added);
    db_expand(slot::ip_node_coord, 3LL * added);
    db_expand(slot::ip_node_ini_coord, 3LL * n);
    db_expand(slot::ip_node_type, n);
    db_expand(slot::ip_node_type2, n);
    init_node_3_(nf_, n);
    init_node_4_();
  }
  void build_topology() {
    build_faces();
    build_generated_nodes();
  }
  // Exterior flags: faces with one element pair.
  void flag_one_pair_faces() {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      db_at(slot::ip_face_ext, f) = pairs_of_face(f) == 1 ? 1 : 0;
  }

  // ---- Readers ----
  static int32_t face_word(int32_t f, int32_t k) {
    return db_at(slot::ip_face_1, 6LL * (f - 1) + k);
  }
  static int32_t edge_word(int32_t g, int32_t k) {
    return db_at(slot::ip_edge_1, 6LL * (g - 1) + k);
  }
  static int32_t pairs_of_face(int32_t f) {
    return db_at(slot::ip_face_2, f + 1) - db_at(slot::ip_face_2, f);
  }
  static int32_t pairs_of_edge(int32_t g) {
    return db_at(slot::ip_edge_2, g + 1) - db_at(slot::ip_edge_2, g);
  }
  static std::pair<int32_t, int32_t> face_pair(int32_t f, int32_t j) {
    const int64_t p = db_at(slot::ip_face_2, f) + j - 1;
    return {db_at(slot::ip_face_3, 2 * p - 1), db_at(slot::ip_face_3, 2 * p)};
  }
  static std::array<double, 3> xyz(int32_t n) {
    return {db_at(slot::ip_node_coord, 3LL * n - 2), db_at(slot::ip_node_coord, 3LL * n - 1),
            db_at(slot::ip_node_coord, 3LL * n)};
  }
  // Face with the given corner node IDs (any order); 0 when none.
  int32_t face_with(std::set<int32_t> ids) const {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      std::set<int32_t> mine;
      for (int k = 1; k <= 4; ++k)
        if (face_word(f, k) != 0) mine.insert(node_i2u_(face_word(f, k)));
      if (mine == ids) return f;
    }
    return 0;
  }
  int32_t edge_with(int32_t a, int32_t b) const {
    for (int32_t g = 1; g <= ig(kEdgeCount); ++g) {
      const int32_t p = node_i2u_(edge_word(g, 1)), q = node_i2u_(edge_word(g, 2));
      if ((p == a && q == b) || (p == b && q == a)) return g;
    }
    return 0;
  }
  std::string info_text() {
    unit_flush(kUnitInfo);
    return read_file("kestrom.info");
  }

  int nx_ = 0, ny_ = 0;
  int32_t non_corner_ = 0, nf_ = 0;
};

using TopologyDeathTest = TopologyTest;
