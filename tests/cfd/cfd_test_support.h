// Set-up of the gas domain tests: a check-run build of small decks with a
// CFD_DOMAIN in front of one linear hexahedron, and the commands written as
// a deck holds them.
#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"

namespace cfd_test {

class CfdSetup : public BuildTest {
 protected:
  BuildState state;
  int32_t work_size = 0;
  // With the initial states, contact and the load and output phase (the
  // sensors) in their places too.
  bool with_outputs = false;
  // Every build phase the gas domain follows, as a check run (no GPU).
  void build(const std::string& deck) {
    ig(kCheckRunFlag) = 1;
    ig(kCheckRunOptionFlag) = 1;
    read_deck_text(deck);
    run_build(state);
    build_geometries_and_sets(state);
    if (with_outputs) {
      build_initial_states(state);
      build_contact(state);
      build_loads_outputs(state);
    }
    build_particles(state);
    build_connectors(state);
    build_end(state, work_size);
  }
  // A fresh folder, database and keyword store for the next build.
  void reset_build() {
    TearDown();
    SetUp();
    state = BuildState{};
  }
  static int32_t idata(int k) { return db_at(slot::ip_cfd_idata, k); }
  static float rdata(int k) { return db_at(slot::ip_cfd_rdata, k); }
  std::string text_of(const std::string& name) {
    std::ifstream in(folder_ / name);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
};

// The commands in front of a block of one linear hexahedron (part 1) with
// nodes on [0, 1]^3.
inline std::string deck(const std::string& commands, const std::string& head = "") {
  const std::string block = hexl_block_deck(1);
  return "*KEYWORD\n" + head + commands + block.substr(block.find('\n') + 1);
}
// CFD_DOMAIN: box corners (six values), cell size; card 2 (default: no
// entity, air filling), boundary codes, card 5.
inline std::string domain(const std::string& box, double size, std::string card2 = "",
                          const std::string& codes = "0, 0, 0, 0, 0, 0",
                          const std::string& card5 = "0") {
  std::ostringstream s;
  if (card2.empty()) {
    std::ostringstream c;
    c << "0, 0, " << size << ", 1";
    card2 = c.str();
  }
  s << "*CFD_DOMAIN\n\"gas\"\n1\n"
    << card2 << "\n"
    << box << ", 0\n"
    << codes << "\n"
    << card5 << "\n";
  return s.str();
}
inline std::string sphere(int id, double r, const std::string& centre = "0, 0, 0") {
  std::ostringstream s;
  s << "*GEOMETRY_SPHERE\n\"s" << id << "\"\n" << id << ", 0\n" << centre << ", " << r << "\n";
  return s.str();
}
inline std::string box(int id, const std::string& corners) {
  std::ostringstream s;
  s << "*GEOMETRY_BOX\n\"b" << id << "\"\n" << id << ", 0\n" << corners << "\n";
  return s.str();
}
inline std::string part_geometry(int id, int part) {
  std::ostringstream s;
  s << "*GEOMETRY_PART\n\"p" << id << "\"\n" << id << ", 0\n" << part << "\n";
  return s.str();
}
// A listed explosive in the geometry.
inline std::string he(int id, const std::string& name, int geometry) {
  std::ostringstream s;
  s << "*CFD_HE\n\"he " << id << "\"\n"
    << id << ", 2\n"
    << name << ", " << geometry << ", 0\n0\n0\n0\n";
  return s.str();
}
// TNT linked to the part of a part geometry, card 5 holding 1 ... 7.
inline std::string he_linked(int id, int geometry) {
  std::ostringstream s;
  s << "*CFD_HE\n" << id << ", 2\nTNT, " << geometry << ", 1\n0\n0\n1, 2, 3, 4, 5, 6, 7\n";
  return s.str();
}
// A structure of part 1 built from generated elements, written after the
// commands of a deck.
struct Structure {
  std::ostringstream nodes, solids, tets, prisms, shells;
  int32_t next_node = 1, next_element = 1;
  double turn = 0.0;  // rotation about z through the origin, radians

  int32_t node(double x, double y, double z) {
    const double c = std::cos(turn), s = std::sin(turn);
    nodes.precision(17);
    nodes << next_node << ", " << c * x - s * y << ", " << s * x + c * y << ", " << z << "\n";
    return next_node++;
  }
  // An nx x ny x nz block of hexahedra of edge h from corner (x0, y0, z0).
  void hex_block(double x0, double y0, double z0, int nx, int ny, int nz, double h) {
    hex_block(x0, y0, z0, nx, ny, nz, h, h, h);
  }
  void hex_block(double x0, double y0, double z0, int nx, int ny, int nz, double hx, double hy,
                 double hz) {
    const int32_t first = next_node;
    for (int k = 0; k <= nz; ++k)
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) node(x0 + i * hx, y0 + j * hy, z0 + k * hz);
    auto id = [&](int i, int j, int k) { return first + i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          solids << next_element++ << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
                 << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1)
                 << ", " << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", "
                 << id(i, j + 1, k + 1) << "\n";
  }
  // A tetrahedron with the right-angle corner at (x0, y0, z0) and legs a.
  void tet(double x0, double y0, double z0, double a) {
    const int32_t n1 = node(x0, y0, z0), n2 = node(x0 + a, y0, z0), n3 = node(x0, y0 + a, z0),
                  n4 = node(x0, y0, z0 + a);
    tets << next_element++ << ", 1, " << n1 << ", " << n2 << ", " << n3 << ", " << n4 << "\n";
  }
  // A prism of a right triangle of legs a in z = z0 ... z0 + a.
  void prism(double x0, double y0, double z0, double a) {
    int32_t n[6];
    for (int k = 0; k < 2; ++k) {
      n[3 * k] = node(x0, y0, z0 + k * a);
      n[3 * k + 1] = node(x0 + a, y0, z0 + k * a);
      n[3 * k + 2] = node(x0, y0 + a, z0 + k * a);
    }
    prisms << next_element++ << ", 1";
    for (int32_t v : n) prisms << ", " << v;
    prisms << "\n";
  }
  // A square plate of side a and thickness t from z0 made of two prisms,
  // its triangle faces normal to z.
  void prism_plate(double x0, double y0, double z0, double a, double t) {
    const double corners[2][3][2] = {{{x0, y0}, {x0 + a, y0}, {x0, y0 + a}},
                                     {{x0 + a, y0}, {x0 + a, y0 + a}, {x0, y0 + a}}};
    for (const auto& tri : corners) {
      int32_t n[6];
      for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 3; ++m) n[3 * k + m] = node(tri[m][0], tri[m][1], z0 + k * t);
      prisms << next_element++ << ", 1";
      for (int32_t v : n) prisms << ", " << v;
      prisms << "\n";
    }
  }
  // A square shell in the plane z = z0.
  void shell(double x0, double y0, double z0, double a) {
    const int32_t n1 = node(x0, y0, z0), n2 = node(x0 + a, y0, z0), n3 = node(x0 + a, y0 + a, z0),
                  n4 = node(x0, y0 + a, z0);
    shells << next_element++ << ", 1, " << n1 << ", " << n2 << ", " << n3 << ", " << n4 << "\n";
  }
  std::string str() const {
    std::string s = "*PART\n\"structure\"\n1, 0\n*NODE\n" + nodes.str();
    if (!solids.str().empty()) s += "*ELEMENT_SOLID\n" + solids.str();
    if (!tets.str().empty()) s += "*ELEMENT_LTET\n" + tets.str();
    if (!prisms.str().empty()) s += "*ELEMENT_LPRISM\n" + prisms.str();
    if (!shells.str().empty()) s += "*ELEMENT_SHELL\n" + shells.str();
    return s;
  }
};

// The commands in front of the structure.
inline std::string structure_deck(const std::string& commands, const Structure& s) {
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n" + commands + s.str() + "*END\n";
}

// A detonation point: card 2 fields as written.
inline std::string detonation(int id, const std::string& card2) {
  return "*CFD_DETONATION\n" + std::to_string(id) + "\n" + card2 + "\n";
}

inline std::string curve(int id) {
  std::ostringstream s;
  s << "*CURVE\n" << id << "\n0.0, 1.0\n1.0, 2.0\n";
  return s.str();
}

}  // namespace cfd_test
