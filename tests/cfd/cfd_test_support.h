// Set-up of the gas domain tests: a check-run build of small decks with a
// CFD_DOMAIN in front of one linear hexahedron, and the commands written as
// a deck holds them.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "database.h"
#include "globals.h"
#include "model/build_test_support.h"

namespace cfd_test {

class CfdSetup : public BuildTest {
 protected:
  BuildState state;
  int32_t work_size = 0;
  // Every build phase the gas domain follows, as a check run (no GPU).
  void build(const std::string& deck) {
    ig(kCheckRunFlag) = 1;
    ig(kCheckRunOptionFlag) = 1;
    read_deck_text(deck);
    run_build(state);
    build_geometries_and_sets(state);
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
inline std::string curve(int id) {
  std::ostringstream s;
  s << "*CURVE\n" << id << "\n0.0, 1.0\n1.0, 2.0\n";
  return s.str();
}

}  // namespace cfd_test
