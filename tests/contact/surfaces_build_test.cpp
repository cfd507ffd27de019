// Contact triangles and points on the face tables of a real model build: a
// block of linear hexahedra read from a deck and built through the mesh
// topology, its exterior faces selected as a contact command would.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "contact/contact_geometry.h"
#include "contact/contact_surfaces.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"

namespace {

class SurfacesOnBuiltModel : public BuildTest {
 protected:
  static const double* x(int32_t n) { return &db_at(slot::ip_node_coord, 3LL * n - 2); }
  static int32_t corner(int32_t f, int32_t k) { return db_at(slot::ip_face_1, 6LL * (f - 1) + k); }

  // Both passes of the triangulation of the exterior faces and of their
  // points at the level, the arrays sized between them.
  void contact_surface(int32_t level) {
    const int32_t faces = ig(kFaceCount), parts = ig(kPartCount);
    db_expand(slot::ip_csup_p2p_cid, int64_t{parts} * parts);
    db_at(slot::ip_csup_p2p_cid, 1) = 1;
    std::vector<int32_t> mask(ig(kNodeCount), 0), accuracy(2LL * faces, 0);
    for (int32_t f = 1; f <= faces; ++f)
      if (db_at(slot::ip_face_ext, f) != 0) selected_.push_back(f), accuracy[2 * (f - 1)] = level;
    for (int32_t pass : {1, 2}) {
      ig(kContactTriangleCount) = 0;
      std::fill(mask.begin(), mask.end(), 0);
      for (int32_t f : selected_) csup_triangulate_face_(f, 0, pass, mask);
      const int64_t t = ig(kContactTriangleCount);
      if (pass == 1)
        for (auto s : {slot::ip_csup_conn, slot::ip_csup_face, slot::ip_csup_part,
                       slot::ip_csup_idgeo, slot::ip_csup_gpu_part, slot::ip_csup_ptr_pene})
          db_expand(s, (s == slot::ip_csup_conn ? 3 : 1) * t + (s == slot::ip_csup_ptr_pene));
      if (pass == 1)
        for (auto s : {slot::ip_csup_parloc, slot::ip_csup_wtri, slot::ip_csup_area})
          db_expand(s, (s == slot::ip_csup_parloc ? 6 : s == slot::ip_csup_wtri ? 2 : 1) * t);
    }
    marked_ = static_cast<int32_t>(std::count(mask.begin(), mask.end(), 1));
    int64_t points = 0;
    init_csup_2_(1, accuracy, points);
    db_expand(slot::ip_csup_xi, 3 * points);
    db_expand(slot::ip_csup_qw, points);
    db_expand(slot::ip_csup_p2e, 2 * points);
    init_csup_2_(2, accuracy, points);
    points_ = points;
  }
  std::vector<int32_t> selected_;
  int32_t marked_ = 0;
  int64_t points_ = 0;
};

TEST_F(SurfacesOnBuiltModel, ExteriorOfAHexahedronBlock) {
  // The block's part made of an elastic material.
  std::string deck = hexl_block_deck(2);
  deck.replace(deck.find("\"block\"\n1, 0\n"), 13, "\"block\"\n1, 1\n");
  deck.insert(deck.rfind("*END"), "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n");
  build_deck(deck);
  contact_surface(2);
  // 24 exterior faces of 2 triangles and 9 points; 26 surface nodes.
  ASSERT_EQ(selected_.size(), 24u);
  ASSERT_EQ(ig(kContactTriangleCount), 48);
  EXPECT_EQ(points_, 24 * 9);
  EXPECT_EQ(marked_, 26);
  for (int32_t t = 1; t <= 48; ++t) {
    const int32_t f = db_at(slot::ip_csup_face, t);
    EXPECT_EQ(f, selected_[(t - 1) / 2]);
    // Triangles face the way the face does (outwards).
    const int32_t* n = &db_at(slot::ip_csup_conn, 3LL * t - 2);
    double normal[3], area;
    csup_triangle_normal_and_area_(x(n[0]), x(n[1]), x(n[2]), normal, area);
    double along = 0.0;
    for (int i = 0; i < 3; ++i)
      along += normal[i] * db_at(slot::ip_face_norm, 3LL * (f - 1) + i + 1);
    EXPECT_NEAR(along, 1.0, 1e-12) << t;
    EXPECT_DOUBLE_EQ(area, 0.5);
    EXPECT_EQ(db_at(slot::ip_csup_part, t), 1);
    EXPECT_EQ(db_at(slot::ip_csup_gpu_part, t), 0);  // the part has self-contact
    // Edge references: element edges along the face's own sides, never a
    // fold on a convex block.
    for (int32_t k = db_at(slot::ip_csup_ptr_pene, t); k < db_at(slot::ip_csup_ptr_pene, t + 1);
         ++k)
      for (int j = 0; j < 2; ++j) {
        const int32_t g = db_at(slot::ip_csup_p2e, 2LL * k - 1 + j);
        ASSERT_GE(g, 0);
        if (g == 0) continue;
        const int32_t a = db_at(slot::ip_edge_1, 6LL * (g - 1) + 1),
                      b = db_at(slot::ip_edge_1, 6LL * (g - 1) + 2);
        bool side = false;
        for (int c = 1; c <= 4; ++c) {
          const int32_t p = corner(f, c), q = corner(f, c % 4 + 1);
          side = side || (a == p && b == q) || (a == q && b == p);
        }
        EXPECT_TRUE(side) << "point " << k << " edge " << g;
      }
  }
  EXPECT_EQ(db_at(slot::ip_csup_ptr_pene, 49), points_ + 1);
}

}  // namespace
