// Decks and readers for the refinement tests: small meshes of linear solids
// with *REFINE commands, built in-process, and the refined mesh read back from
// the keyword store.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "globals.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "model/tables/tables_internal.h"

struct RefineDeck {
  std::ostringstream nodes, hexes, tets, prisms, extra;
  int32_t parts = 2;
  bool material = false;  // parts of an elastic steel instead of no material

  void node(int32_t id, double x, double y, double z, int32_t code = 0) {
    nodes.precision(17);
    nodes << id << ", " << x << ", " << y << ", " << z;
    if (code != 0) nodes << ", " << code;
    nodes << "\n";
  }
  void hex(int32_t id, int32_t part, const std::array<int32_t, 8>& n) {
    hexes << id << ", " << part;
    for (int32_t v : n) hexes << ", " << v;
    hexes << "\n";
  }
  void tet(int32_t id, int32_t part, const std::array<int32_t, 4>& n) {
    tets << id << ", " << part;
    for (int32_t v : n) tets << ", " << v;
    tets << "\n";
  }
  // Corners c1..c6 in words 3..8.
  void prism(int32_t id, int32_t part, const std::array<int32_t, 6>& n) {
    prisms << id << ", " << part;
    for (int32_t v : n) prisms << ", " << v;
    prisms << "\n";
  }
  // nx x ny x nz hexahedra of edges (hx, hy, hz) from the origin, node IDs from
  // 1 (x fastest), element IDs from 1; place(x) may move the nodes.
  void block(int32_t nx, int32_t ny, int32_t nz, double hx = 1.0, double hy = 1.0, double hz = 1.0,
             std::function<int32_t(int32_t)> part_of = {},
             std::function<std::array<double, 3>(std::array<double, 3>)> place = {}) {
    auto id = [=](int32_t i, int32_t j, int32_t k) {
      return 1 + i + (nx + 1) * (j + (ny + 1) * k);
    };
    for (int32_t k = 0; k <= nz; ++k)
      for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) {
          std::array<double, 3> x{i * hx, j * hy, k * hz};
          if (place) x = place(x);
          node(id(i, j, k), x[0], x[1], x[2]);
        }
    int32_t e = 1;
    for (int32_t k = 0; k < nz; ++k)
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i, ++e)
          hex(e, part_of ? part_of(e) : 1,
              {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1),
               id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)});
  }
  std::string str() const {
    std::ostringstream d;
    d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n";
    if (material) d << "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n";
    for (int32_t p = 1; p <= parts; ++p)
      d << "*PART\n\"part " << p << "\"\n" << p << ", " << (material ? 1 : 0) << "\n";
    d << "*NODE\n" << nodes.str();
    if (!hexes.str().empty()) d << "*ELEMENT_SOLID\n" << hexes.str();
    if (!tets.str().empty()) d << "*ELEMENT_LTET\n" << tets.str();
    if (!prisms.str().empty()) d << "*ELEMENT_LPRISM\n" << prisms.str();
    d << extra.str() << "*END\n";
    return d.str();
  }
};

// The refined mesh as the keyword store holds it after the build.
struct StoredMesh {
  std::map<int32_t, std::array<double, 4>> node;  // x, y, z, translational code by ID
  struct Solid {
    int32_t id, part;
    std::vector<int32_t> n;
  };
  std::vector<Solid> hex, prism, tet;

  static StoredMesh read() {
    StoredMesh m;
    for (int32_t k = 1; k <= keyword_command_count(kKeywordNode); ++k)
      m.node[tables::int_word(kKeywordNode, k, 1)] = {
          tables::real_word(kKeywordNode, k, 1), tables::real_word(kKeywordNode, k, 2),
          tables::real_word(kKeywordNode, k, 3), tables::real_word(kKeywordNode, k, 4)};
    auto read = [](int32_t kw, int corners, std::vector<Solid>& out) {
      for (int32_t k = 1; k <= keyword_command_count(kw); ++k) {
        Solid s{tables::int_word(kw, k, 1), tables::int_word(kw, k, 2), {}};
        for (int c = 0; c < corners; ++c) s.n.push_back(tables::int_word(kw, k, 3 + c));
        out.push_back(s);
      }
    };
    read(kKeywordElementSolid, 8, m.hex);
    read(kKeywordElementLprism, 6, m.prism);
    read(kKeywordElementLtet, 4, m.tet);
    return m;
  }
  const double* x(int32_t id) const { return node.at(id).data(); }

  // Volume and smallest Jacobian determinant of a trilinear hexahedron
  // (2 x 2 x 2 Gauss points integrate its volume exactly; the determinant
  // is also checked at the corners).
  static void hex_measure(const std::array<const double*, 8>& x, double& volume, double& min_det) {
    static const double s[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    auto det_at = [&](double r, double q, double t) {
      double j[3][3] = {};
      for (int c = 0; c < 8; ++c) {
        const double d[3] = {s[c][0] * (1 + s[c][1] * q) * (1 + s[c][2] * t) / 8,
                             s[c][1] * (1 + s[c][0] * r) * (1 + s[c][2] * t) / 8,
                             s[c][2] * (1 + s[c][0] * r) * (1 + s[c][1] * q) / 8};
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) j[a][b] += x[c][a] * d[b];
      }
      return j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
             j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
             j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
    };
    const double g = 1.0 / std::sqrt(3.0);
    volume = 0.0;
    min_det = 1e300;
    for (int c = 0; c < 8; ++c) {
      volume += det_at(g * s[c][0], g * s[c][1], g * s[c][2]);
      min_det = std::min(min_det, det_at(s[c][0], s[c][1], s[c][2]));
      min_det = std::min(min_det, det_at(g * s[c][0], g * s[c][1], g * s[c][2]));
    }
  }
  void hex_measure(const Solid& e, double& volume, double& min_det) const {
    std::array<const double*, 8> p{};
    for (int c = 0; c < 8; ++c) p[c] = x(e.n[c]);
    hex_measure(p, volume, min_det);
  }
  // A prism as the hexahedron (c1, c5, c2, c2, c4, c6, c3, c3).
  void prism_measure(const Solid& e, double& volume, double& min_det) const {
    const int map[8] = {0, 4, 1, 1, 3, 5, 2, 2};
    std::array<const double*, 8> p{};
    for (int c = 0; c < 8; ++c) p[c] = x(e.n[map[c]]);
    hex_measure(p, volume, min_det);
  }
};

inline double tet_volume(const double* a, const double* b, const double* c, const double* d) {
  const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
          u[2] * (v[0] * w[1] - v[1] * w[0])) /
         6.0;
}
