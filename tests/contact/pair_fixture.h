// Hand-built arrays for the triangle-pair tests: nodes, faces of any type
// with their node lists, contact triangles cut from them with the heights and
// normals of the triangle geometry, contact points on the faces, and the
// command records, in the layouts of the named arrays; the pair routine gets
// them as the pass arrays. Nodes have a current and a previous position, so
// a case moves nodes to give the pair a relative motion.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "contact/contact_geometry.h"
#include "contact/contact_pair.h"
#include "contact/contact_records.h"
#include "contact/contact_surfaces.h"
#include "shape_functions.h"

namespace pair_test {

using Vec3 = std::array<double, 3>;

inline double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec3 unit(Vec3 a) {
  const double l = std::sqrt(dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

struct Face {
  int32_t type = 1;
  std::array<int32_t, 16> nodes{};
  double temperature = 0.0;
};

struct Triangle {
  int32_t face = 0, part = 1;
  std::array<int32_t, 3> local{};  // face node positions of the corners (1-based)
  double mass = 0.1;
};

struct Point {
  int32_t triangle = 0;
  double xi = 0.0, eta = 0.0, weight = 1.0;
};

class PairModel {
 public:
  // ---- Model --------------------------------------------------------------------------
  int32_t node(const Vec3& x) {
    coord_.push_back(x);
    coord0_.push_back(x);
    normal_.push_back({0, 0, 0});
    return static_cast<int32_t>(coord_.size());
  }
  // Moves a node now; its previous position stays.
  void move(int32_t n, const Vec3& d) {
    for (int i = 0; i < 3; ++i) coord_[n - 1][i] += d[i];
  }
  void set_node_normal(int32_t n, const Vec3& v) { normal_[n - 1] = v; }
  int32_t face(int32_t type, std::vector<int32_t> nodes) {
    Face f;
    f.type = type;
    for (size_t k = 0; k < nodes.size(); ++k) f.nodes[k] = nodes[k];
    faces_.push_back(f);
    return static_cast<int32_t>(faces_.size());
  }
  Face& face_record(int32_t f) { return faces_[f - 1]; }
  // A triangle of the face on the face nodes at the given positions.
  int32_t triangle(int32_t face, std::array<int32_t, 3> local, int32_t part = 1) {
    triangles_.push_back({face, part, local});
    return static_cast<int32_t>(triangles_.size());
  }
  Triangle& triangle_record(int32_t t) { return triangles_[t - 1]; }
  // A contact point of the triangle at (xi, eta) of its face.
  int32_t point(int32_t t, double xi, double eta, double weight = 1.0) {
    points_.push_back({t, xi, eta, weight});
    return static_cast<int32_t>(points_.size());
  }
  void commands(int32_t n) { ncontact_ = n; }

  // ---- Arrays -------------------------------------------------------------------------
  // Fills every array from the model; the arrays keep their values until the
  // next build.
  void build() {
    const size_t nn = coord_.size(), nf = faces_.size(), nt = triangles_.size(),
                 np = points_.size();
    node_coord.assign(3 * nn, 0.0);
    node_coord0.assign(3 * nn, 0.0);
    node_norm.assign(3 * nn, 0.0);
    for (size_t n = 0; n < nn; ++n)
      for (int i = 0; i < 3; ++i) {
        node_coord[3 * n + i] = coord_[n][i];
        node_coord0[3 * n + i] = coord0_[n][i];
        node_norm[3 * n + i] = normal_[n][i];
      }
    node_i2u.resize(nn);
    for (size_t n = 0; n < nn; ++n) node_i2u[n] = static_cast<int32_t>(1000 + n + 1);
    force.assign(3 * nn, 0.0f);
    pressure.assign(nn, 0.0f);
    friction.assign(nn, 0.0f);
    npene.assign(5 * nn, 0.0f);
    wear.assign(nn, 0.0f);

    face_1.assign(6 * nf, 0);
    xf.assign(48 * nf, 0.0);
    xf0.assign(48 * nf, 0.0);
    face_t.assign(nf, 0.0);
    face_dq.assign(nf, 0.0);
    mscale.assign(2 * nf, 0.0f);
    fwear.assign(nf, 0.0f);
    face_cforce.assign(6 * nf, 0.0f);
    for (size_t f = 0; f < nf; ++f) {
      const Face& face = faces_[f];
      const int corners = face.type % 2 == 1 ? 3 : 4;
      for (int c = 0; c < corners; ++c) face_1[6 * f + c] = face.nodes[c];
      face_1[6 * f + 4] = face.type;
      face_t[f] = face.temperature;
      for (int a = 0; a < csup_pair::face_node_count(face.type); ++a)
        for (int i = 0; i < 3; ++i) {
          xf[48 * f + 3 * a + i] = coord_[face.nodes[a] - 1][i];
          xf0[48 * f + 3 * a + i] = coord0_[face.nodes[a] - 1][i];
        }
    }

    conn.assign(3 * nt, 0);
    edge.assign(3 * nt, 0);
    element.assign(2 * nt, 0);
    h1.assign(4 * nt, 0.0f);
    h2.assign(4 * nt, 0.0f);
    h3.assign(4 * nt, 0.0f);
    norm.assign(4 * nt, 0.0f);
    crv.assign(nt, 0.0f);
    dens.assign(nt, 0.0f);
    parloc.assign(6 * nt, 0.0f);
    slide.assign(nt, 0.0f);
    dt.assign(2 * nt, 0.0f);
    for (size_t t = 0; t < nt; ++t) {
      const Triangle& tri = triangles_[t];
      const Face& face = faces_[tri.face - 1];
      double x[3][3];
      for (int c = 0; c < 3; ++c) {
        const int32_t n = face.nodes[tri.local[c] - 1];
        conn[3 * t + c] = n;
        for (int i = 0; i < 3; ++i) x[c][i] = coord_[n - 1][i];
        face_node_parloc_(face.type, tri.local[c], parloc[6 * t + 2 * c],
                          parloc[6 * t + 2 * c + 1]);
      }
      double n[3], area, h[3][4];
      csup_triangle_normal_and_area_(x[0], x[1], x[2], n, area);
      csup_triangle_height_(x[0], x[1], x[2], n, area, h[0], h[1], h[2]);
      for (int i = 0; i < 4; ++i) {
        h1[4 * t + i] = static_cast<float>(h[0][i]);
        h2[4 * t + i] = static_cast<float>(h[1][i]);
        h3[4 * t + i] = static_cast<float>(h[2][i]);
      }
      for (int i = 0; i < 3; ++i) norm[4 * t + i] = static_cast<float>(n[i]);
      norm[4 * t + 3] = static_cast<float>(area);
      dens[t] = static_cast<float>(tri.mass);
      element[2 * t] = static_cast<int32_t>(t + 1);
      element[2 * t + 1] = 100;
      slide[t] = std::max(h[0][3], std::max(h[1][3], h[2][3]));
    }

    xc.assign(3 * np, 0.0);
    xc0.assign(3 * np, 0.0);
    xi.assign(3 * np, 0.0);
    qw.assign(np, 0.0);
    pene.assign(np, 0.0f);
    offset.assign(np, 0.0f);
    fvec.assign(3 * np, 0.0f);
    fdamp.assign(10 * np, 0.0f);
    dmin.assign(2 * np, 1e20f);
    for (size_t k = 0; k < np; ++k) {
      const Point& p = points_[k];
      const Face& face = faces_[triangles_[p.triangle - 1].face - 1];
      const bool tri = face.type % 2 == 1;
      const double pt[3] = {p.xi, p.eta, tri ? 1.0 - p.xi - p.eta : 0.0};
      for (int i = 0; i < 3; ++i) xi[3 * k + i] = pt[i];
      qw[k] = p.weight;
      double shape[16];
      shapefun_(pt, face.type, shape);
      for (int a = 0; a < csup_pair::face_node_count(face.type); ++a)
        for (int i = 0; i < 3; ++i) {
          xc[3 * k + i] += shape[a] * coord_[face.nodes[a] - 1][i];
          xc0[3 * k + i] += shape[a] * coord0_[face.nodes[a] - 1][i];
        }
    }
    idat.assign(100 * (ncontact_ + 1), 0);
    rdat.assign(100 * (ncontact_ + 1), 0.0);
    part_rdata.assign(1000 * 4, 0.0);
  }

  CsupPairArrays arrays() {
    CsupPairArrays a;
    a.ncontact = ncontact_;
    a.time = time;
    a.time_step = time_step;
    a.start_time = start_time;
    a.min_time_step = min_time_step;
    a.idat = idat.data();
    a.rdat = rdat.data();
    a.conn = conn.data();
    a.edge = edge.data();
    a.element = element.data();
    a.h1 = h1.data();
    a.h2 = h2.data();
    a.h3 = h3.data();
    a.crv = crv.data();
    a.dens = dens.data();
    a.parloc = parloc.data();
    a.slide = slide.data();
    a.dt = dt.data();
    a.xc = xc.data();
    a.xc0 = xc0.data();
    a.xi = xi.data();
    a.qw = qw.data();
    a.pene = pene.data();
    a.offset = offset.data();
    a.fvec = fvec.data();
    a.fdamp = fdamp.data();
    a.dmin = dmin.data();
    a.face_1 = face_1.data();
    a.xf = xf.data();
    a.xf0 = xf0.data();
    a.face_t = face_t.data();
    a.face_dq = face_dq.data();
    a.mscale = mscale.data();
    a.fwear = fwear.data();
    a.face_cforce = face_cforce.data();
    a.node_i2u = node_i2u.data();
    a.node_coord = node_coord.data();
    a.node_norm = node_norm.data();
    a.node_ini_coord = node_coord0.data();
    a.force = force.data();
    a.pressure = pressure.data();
    a.friction = friction.data();
    a.npene = npene.data();
    a.wear = wear.data();
    a.part_rdata = part_rdata.data();
    return a;
  }

  // Area of a flat face from its corners.
  double face_area(int32_t f) const {
    const Face& face = faces_[f - 1];
    auto corner = [&](int c) { return coord_[face.nodes[c] - 1].data(); };
    double n[3], a1 = 0.0, a2 = 0.0;
    if (face.type % 2 == 1) {
      csup_triangle_normal_and_area_(corner(0), corner(1), corner(2), n, a1);
    } else {
      csup_triangle_normal_and_area_(corner(0), corner(1), corner(2), n, a1);
      csup_triangle_normal_and_area_(corner(0), corner(2), corner(3), n, a2);
    }
    return a1 + a2;
  }

  // The call for point k of triangle i against triangle j, as the force pass
  // resolves it, with command 1 and the given stiffness; no damping, no
  // friction, unit density.
  CsupPairCall call(int32_t k, int32_t j, double stiffness = 1000.0) {
    const int32_t i = points_[k - 1].triangle;
    CsupPairCall c;
    c.cid = 1;
    c.point = k;
    c.tri_i = i;
    c.tri_j = j;
    c.face_i = triangles_[i - 1].face;
    c.face_j = triangles_[j - 1].face;
    c.part_i = triangles_[i - 1].part;
    c.part_j = triangles_[j - 1].part;
    c.face_nodes_i = faces_[c.face_i - 1].nodes.data();
    c.face_nodes_j = faces_[c.face_j - 1].nodes.data();
    for (int d = 0; d < 3; ++d) {
      c.normal_i[d] = norm[4 * (i - 1) + d];
      c.normal_j[d] = norm[4 * (j - 1) + d];
    }
    c.area_i = 0.5 * face_area(c.face_i);
    c.area_j = 0.5 * face_area(c.face_j);
    c.density_i = 1.0;
    int32_t count = 0;
    for (const Point& p : points_) count += p.triangle == i;
    c.point_count = count;
    c.w_tri = 1.0;
    c.stiffness = stiffness;
    c.tangential_stiffness = 0.1 * stiffness;
    c.edge_angle_sine = std::cos((90.0 - 60.0) * 0.017453);
    c.displacement_spread = 0.0;
    return c;
  }

  // Every array the pair routine may write, one after another.
  std::vector<double> written() const {
    std::vector<double> all;
    auto take = [&](const auto& v) { all.insert(all.end(), v.begin(), v.end()); };
    take(force), take(pressure), take(friction), take(npene), take(wear);
    take(face_dq), take(mscale), take(fwear), take(face_cforce), take(dt);
    take(pene), take(offset), take(fvec), take(fdamp), take(dmin), take(idat), take(rdat),
        take(part_rdata);
    return all;
  }

  // Nodal force of node n.
  Vec3 node_force(int32_t n) const {
    return {force[3 * (n - 1)], force[3 * (n - 1) + 1], force[3 * (n - 1) + 2]};
  }
  double& record_real(int32_t k, int position) { return rdat[100 * (k - 1) + position - 1]; }
  int32_t& record_int(int32_t k, int position) { return idat[100 * (k - 1) + position - 1]; }

  // Run values.
  double time = 1e-3, time_step = 1e-6, start_time = 0.0, min_time_step = 0.0;

  // The arrays (0-based vectors of the 1-based layouts).
  std::vector<double> node_coord, node_coord0, node_norm;
  std::vector<int32_t> node_i2u;
  std::vector<float> force, pressure, friction, npene, wear;
  std::vector<int32_t> face_1;
  std::vector<double> xf, xf0, face_t, face_dq;
  std::vector<float> mscale, fwear, face_cforce;
  std::vector<int32_t> conn, edge, element;
  std::vector<float> h1, h2, h3, norm, crv, dens, parloc, slide, dt;
  std::vector<double> xc, xc0, xi, qw;
  std::vector<float> pene, offset, fvec, fdamp, dmin;
  std::vector<int32_t> idat;
  std::vector<double> rdat, part_rdata;

 private:
  std::vector<Vec3> coord_, coord0_, normal_;
  std::vector<Face> faces_;
  std::vector<Triangle> triangles_;
  std::vector<Point> points_;
  int32_t ncontact_ = 1;
};

// Two parallel 3-node triangle faces: the master face (face 1, triangle 1)
// in the plane z = 0 facing +z over the unit right triangle, and the point's
// face (face 2, triangle 2) facing -z in the plane z = level, one point at its
// centroid. level < 0 puts the point below the master surface.
struct FlatPair {
  PairModel m;
  int32_t master = 0, own = 0, point = 0;
  std::array<int32_t, 3> master_nodes{}, own_nodes{};

  explicit FlatPair(double level, int32_t points = 1) {
    master_nodes = {m.node({1, 0, 0}), m.node({0, 1, 0}), m.node({0, 0, 0})};
    own_nodes = {m.node({0, 1, level}), m.node({1, 0, level}), m.node({0, 0, level})};
    const int32_t f1 = m.face(1, {master_nodes[0], master_nodes[1], master_nodes[2]});
    const int32_t f2 = m.face(1, {own_nodes[0], own_nodes[1], own_nodes[2]});
    master = m.triangle(f1, {2, 3, 1});
    own = m.triangle(f2, {2, 3, 1}, 2);
    if (points == 1) {
      point = m.point(own, 1.0 / 3.0, 1.0 / 3.0);
    } else {
      point = m.point(own, 2.0 / 3.0, 1.0 / 6.0, 1.0 / 3.0);
      m.point(own, 1.0 / 6.0, 2.0 / 3.0, 1.0 / 3.0);
      m.point(own, 1.0 / 6.0, 1.0 / 6.0, 1.0 / 3.0);
    }
  }
};

}  // namespace pair_test
