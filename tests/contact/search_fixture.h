// Models for the candidate-search tests: contact triangles and their points
// written straight into the contact arrays (hand-placed triangles, or the
// triangles and points of the surface build on a hexahedral mesh), with the
// triangle geometry from the shared geometry bodies, the points on their
// faces through the face shape functions, and the search arrays sized as the
// model build sizes them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "contact/contact_geometry.h"
#include "contact/contact_records.h"
#include "contact/contact_search.h"
#include "database.h"
#include "globals.h"
#include "mesh_access.h"
#include "shape_functions.h"
#include "surfaces_fixture.h"

namespace search_test {

using surfaces_test::put;
using surfaces_test::Vec3;

// A triangle of its own three nodes and face, with its contact points.
struct HandTriangle {
  std::array<Vec3, 3> corners;
  std::vector<Vec3> points;
  int32_t flags = 1;     // ip_csup_active
  int32_t exterior = 1;  // ip_face_ext of its face
  float crv = 0.0f;      // curvature allowance
  float pene = 0.0f;     // penetration of each of its points
  bool free_corner = false;
};

class SearchModel : public surfaces_test::SurfaceTables {
 protected:
  // ---- Hand-placed triangles -----------------------------------------------------------
  void write_triangles(const std::vector<HandTriangle>& tris) {
    std::vector<double> x, xc;
    std::vector<int32_t> conn, face, ext, active, ptr{1}, free_flags;
    std::vector<float> crv, pene;
    for (const HandTriangle& t : tris) {
      const int32_t first = static_cast<int32_t>(x.size() / 3) + 1;
      for (int c = 0; c < 3; ++c) {
        x.insert(x.end(), t.corners[c].begin(), t.corners[c].end());
        free_flags.push_back(t.free_corner && c == 1 ? 1 : 0);
        conn.push_back(first + c);
      }
      face.push_back(static_cast<int32_t>(face.size()) + 1);
      ext.push_back(t.exterior);
      active.push_back(t.flags);
      crv.push_back(t.crv);
      for (const Vec3& p : t.points) {
        xc.insert(xc.end(), p.begin(), p.end());
        pene.push_back(t.pene);
      }
      ptr.push_back(ptr.back() + static_cast<int32_t>(t.points.size()));
    }
    ig(kNodeCount) = static_cast<int32_t>(x.size() / 3);
    ig(kFaceCount) = static_cast<int32_t>(tris.size());
    ig(kContactTriangleCount) = static_cast<int32_t>(tris.size());
    ig(kContactPointCount) = ptr.back() - 1;
    put(slot::ip_node_coord, x);
    put(slot::ip_node_free, free_flags);
    put(slot::ip_face_ext, ext);
    put(slot::ip_csup_conn, conn);
    put(slot::ip_csup_face, face);
    put(slot::ip_csup_active, active);
    put(slot::ip_csup_ptr_pene, ptr);
    put(slot::ip_csup_crv, crv);
    put(slot::ip_csup_pene, pene);
    put(slot::ip_csup_xc, xc);
    put(slot::ip_csup_xc0, std::vector<double>(xc.size(), 1e9));  // the previous slot
    search_arrays();
  }

  // ---- Triangles and points of the surface build -------------------------------------------
  // After write() and build(): every triangle searching, the points placed on
  // their faces through the face shape functions.
  void finish_built_model() {
    put(slot::ip_node_free, std::vector<int32_t>(coords_.size(), 0));
    const int32_t ntri = ig(kContactTriangleCount);
    ig(kContactPointCount) = static_cast<int32_t>(points_);
    put(slot::ip_csup_active, std::vector<int32_t>(ntri, 1));
    put(slot::ip_csup_crv, std::vector<float>(ntri, 0.0f));
    put(slot::ip_csup_pene, std::vector<float>(points_, 0.0f));
    std::vector<double> xc;
    for (int32_t t = 1; t <= ntri; ++t) {
      const int32_t f = db_at(slot::ip_csup_face, t);
      const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
      std::array<int32_t, 16> nodes{};
      get_face_nodes_(f, nodes);
      for (int64_t k = first_point(t); k < first_point(t + 1); ++k) {
        const auto s = xi(k);
        double n[16] = {};
        shapefun_(s.data(), type, n);
        Vec3 p{0, 0, 0};
        for (int a = 0; a < 16 && nodes[a] != 0; ++a)
          for (int i = 0; i < 3; ++i) p[i] += n[a] * coords_[nodes[a] - 1][i];
        xc.insert(xc.end(), p.begin(), p.end());
      }
    }
    put(slot::ip_csup_xc, xc);
    put(slot::ip_csup_xc0, std::vector<double>(xc.size(), 1e9));
    search_arrays();
  }

  // ---- Running and reading -------------------------------------------------------------------
  // A search with tolerance tol (twice the search budget), entering with the
  // widest row of the last one as the set-up does; returns the new widest row.
  int32_t search(double tol) {
    rg(kSearchBudget) = 0.5 * tol;
    cpu_contact_run_(columns_);
    return columns_;
  }
  // Row of point k up to its first empty slot; the slots after it are empty too.
  std::vector<int32_t> row(int64_t k) const {
    std::vector<int32_t> r;
    const int64_t np = ig(kContactPointCount);
    bool ended = false;
    for (int32_t s = 1; s <= ncand_; ++s) {
      const int32_t u = db_at(slot::ip_csup_gpu_coll, (s - 1) * np + k);
      if (u == 0) ended = true;
      EXPECT_TRUE(u == 0 || !ended) << "gap in the row of point " << k;
      if (!ended) r.push_back(u);
    }
    return r;
  }
  static int32_t cells_per_triangle() { return contact_idat(1, csup_idat::kCellsPerTriangle); }

  int32_t ncand_ = 30;
  // Widest row of the last search: the model starts with rows of this many
  // junk entries, as if left by an earlier search.
  int32_t columns_ = 5;

 private:
  // Geometry of every triangle, the contact-node list, and the search arrays
  // sized as the model build sizes them.
  void search_arrays() {
    const int32_t ntri = ig(kContactTriangleCount);
    const int64_t np = ig(kContactPointCount);
    std::vector<float> norm, h[3];
    std::vector<int32_t> nodes;
    for (int32_t t = 1; t <= ntri; ++t) {
      const double* c[3];
      for (int k = 0; k < 3; ++k) {
        const int32_t n = db_at(slot::ip_csup_conn, 3LL * (t - 1) + k + 1);
        c[k] = &db_at(slot::ip_node_coord, 3LL * n - 2);
        nodes.push_back(n);
      }
      double normal[3], area, g[3][4];
      csup_triangle_normal_and_area_(c[0], c[1], c[2], normal, area);
      csup_triangle_height_(c[0], c[1], c[2], normal, area, g[0], g[1], g[2]);
      for (double v : normal) norm.push_back(static_cast<float>(v));
      norm.push_back(static_cast<float>(area));
      for (int k = 0; k < 3; ++k)
        for (double v : g[k]) h[k].push_back(static_cast<float>(v));
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    ig(kContactNodeCount) = static_cast<int32_t>(nodes.size());
    put(slot::ip_csup_node, nodes);
    put(slot::ip_csup_norm, norm);
    put(slot::ip_csup_h1, h[0]);
    put(slot::ip_csup_h2, h[1]);
    put(slot::ip_csup_h3, h[2]);
    put(slot::ip_csup_bound, std::vector<float>(6 * ntri, 0.0f));
    put(slot::ip_csup_ptr, std::vector<int32_t>(1 + 20 * int64_t{ntri}, 0));
    put(slot::ip_csup_list, std::vector<int32_t>(40 * int64_t{ntri}, 0));
    std::vector<int32_t> coll(ncand_ * np, 0);
    std::fill_n(coll.begin(), std::min(columns_, ncand_) * np, 99999);
    put(slot::ip_csup_gpu_coll, coll);
    std::vector<int32_t> idat(csup_idat::kWords, 0);
    idat[csup_idat::kCellsPerTriangle - 1] = csup_idat::kCellsPerTriangleStart;
    put(slot::ip_csup_idat, idat);
    put(slot::ip_csup_rdat, std::vector<double>(csup_rdat::kWords, 0.0));
    ig(kContactCount) = 1;
    ig(kCandidatesPerContactPoint) = ncand_;
    ig(kRunCycleCounter) = 0;
  }
};

}  // namespace search_test
