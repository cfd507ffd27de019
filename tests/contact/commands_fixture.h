// Set-up of the contact-command tests: decks of hexahedra and shells written
// command by command, read and built in-process up to the contact phase, and
// readers of the contact data the phase leaves.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contact/contact_commands.h"
#include "contact/contact_records.h"
#include "database.h"
#include "globals.h"
#include "keyword_directory.h"
#include "mesh_access.h"
#include "model/build/build_setup_services.h"
#include "model/build/build_test_support.h"
#include "units.h"

// A deck of one-element blocks: materials 1 (elastic steel) and 2 (rigid),
// parts given by (ID, material), hexahedra and shells on nodes of their own.
class ContactDeck {
 public:
  explicit ContactDeck(std::string_view unit_system = "SI") {
    head_ << "*KEYWORD\n*TIME\n1.0e-4\n";
    if (!unit_system.empty()) head_ << "*UNIT_SYSTEM\n" << unit_system << "\n";
    if (unit_system == "MMTONS")
      head_ << "*MAT_ELASTIC\n1, 7.8e-9, 2.1e5, 0.3\n*MAT_RIGID\n2, 7.8e-9, 2.1e5, 0.3\n";
    else
      head_ << "*MAT_ELASTIC\n1, 7800.0, 2.1e11, 0.3\n*MAT_RIGID\n2, 7800.0, 2.1e11, 0.3\n";
  }
  ContactDeck& part(int32_t id, int32_t material) {
    head_ << "*PART\n\"part " << id << "\"\n" << id << ", " << material << "\n";
    return *this;
  }
  // A hexahedron of the part over lo .. lo + size.
  ContactDeck& hexahedron(int32_t part, std::array<double, 3> lo, std::array<double, 3> size) {
    const int32_t first = next_node_;
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 4; ++c) {
        const int i = c == 1 || c == 2, j = c >= 2;
        node(lo[0] + i * size[0], lo[1] + j * size[1], lo[2] + k * size[2]);
      }
    solids_ << next_element_++ << ", " << part;
    for (int k = 0; k < 8; ++k) solids_ << ", " << first + k;
    solids_ << "\n";
    return *this;
  }
  // A row of n hexahedra of the part along x, sharing their faces.
  ContactDeck& row(int32_t part, int32_t n, std::array<double, 3> lo, double edge) {
    const int32_t first = next_node_;
    for (int i = 0; i <= n; ++i)
      for (int c = 0; c < 4; ++c) {
        const int j = c == 1 || c == 2, k = c >= 2;
        node(lo[0] + i * edge, lo[1] + j * edge, lo[2] + k * edge);
      }
    // Node of corner (i, j, k) of the row.
    auto id = [first](int i, int j, int k) {
      const int c = k == 0 ? j : 3 - j;
      return first + 4 * i + c;
    };
    for (int i = 0; i < n; ++i) {
      solids_ << next_element_++ << ", " << part;
      for (auto [di, dj, dk] : {std::array{0, 0, 0},
                                {1, 0, 0},
                                {1, 1, 0},
                                {0, 1, 0},
                                {0, 0, 1},
                                {1, 0, 1},
                                {1, 1, 1},
                                {0, 1, 1}})
        solids_ << ", " << id(i + di, dj, dk);
      solids_ << "\n";
    }
    return *this;
  }
  // A square shell of the part in the plane z = lo[2].
  ContactDeck& shell(int32_t part, std::array<double, 3> lo, double edge) {
    const int32_t first = next_node_;
    for (int c = 0; c < 4; ++c) {
      const int i = c == 1 || c == 2, j = c >= 2;
      node(lo[0] + i * edge, lo[1] + j * edge, lo[2]);
    }
    shells_ << next_element_++ << ", " << part << ", " << first << ", " << first + 1 << ", "
            << first + 2 << ", " << first + 3 << "\n";
    return *this;
  }
  // A tetrahedron of the part on four given points.
  ContactDeck& tetrahedron(int32_t part, const std::array<std::array<double, 3>, 4>& x) {
    const int32_t first = next_node_;
    for (const auto& p : x) node(p[0], p[1], p[2]);
    tets_ << next_element_++ << ", " << part << ", " << first << ", " << first + 1 << ", "
          << first + 2 << ", " << first + 3 << "\n";
    return *this;
  }
  // Further commands, as written.
  ContactDeck& add(std::string_view text) {
    tail_ << text;
    return *this;
  }
  std::string str() const {
    std::string deck = head_.str() + "*NODE\n" + nodes_.str();
    if (!solids_.str().empty()) deck += "*ELEMENT_SOLID\n" + solids_.str();
    if (!tets_.str().empty()) deck += "*ELEMENT_LTET\n" + tets_.str();
    if (!shells_.str().empty()) deck += "*ELEMENT_SHELL\n" + shells_.str();
    return deck + tail_.str() + "*END\n";
  }

 private:
  void node(double x, double y, double z) {
    nodes_ << next_node_++ << ", " << x << ", " << y << ", " << z << "\n";
  }
  std::ostringstream head_, nodes_, solids_, tets_, shells_, tail_;
  int32_t next_node_ = 1, next_element_ = 1;
};

class ContactCommandsTest : public BuildTest {
 protected:
  static constexpr int kUnitContactHistory = 101;

  void TearDown() override {
    unit_close(kUnitContactHistory);
    BuildTest::TearDown();
  }
  // Reads the deck and builds the model up to the contact phase.
  void prepare(const std::string& deck) {
    read_deck_text(deck);
    run_build(state_);
    build_geometries_and_sets(state_);
    build_initial_states(state_);
  }
  // The contact phase of the build.
  void contact() { build_contact(state_); }
  void build(const std::string& deck) {
    prepare(deck);
    contact();
  }
  // Pass 1 of the command readers on arrays sized as the build sizes them;
  // returns the face accuracy table (two words per face).
  std::vector<int32_t> accuracy_after_pass_1() {
    const int64_t parts = ig(kPartCount), faces = ig(kFaceCount);
    db_expand(slot::ip_csup_p2p_cid, parts * parts);
    db_expand(slot::ip_csup_node, ig(kNodeCount));
    db_expand(slot::ip_csup_rdat, 100LL * ig(kContactCount));
    db_expand(slot::ip_csup_pstiff, parts);
    std::vector<int32_t> accuracy(static_cast<size_t>(2 * faces), 0);
    if (keyword_command_count(kKeywordContactAccuracy) > 0) init_csup_accuracy_(1, accuracy);
    init_csup_1_(1, accuracy);
    return accuracy;
  }

  // ---- Readers ----
  static int32_t part(int32_t id) { return part_u2i_(id, 0); }
  // Part-pair entry of two parts given by user ID.
  static int32_t pair(int32_t a, int32_t b) {
    return db_at(slot::ip_csup_p2p_cid, int64_t{ig(kPartCount)} * (part(b) - 1) + part(a));
  }
  static float stiffness(int32_t part_id) { return db_at(slot::ip_csup_pstiff, part(part_id)); }
  static int32_t face_word(int32_t f, int k) { return db_at(slot::ip_face_1, 6LL * (f - 1) + k); }
  // Face with the given corner node IDs; 0 when none.
  static int32_t face_with(const std::set<int32_t>& ids) {
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) {
      std::set<int32_t> mine;
      for (int k = 1; k <= 4; ++k)
        if (face_word(f, k) != 0) mine.insert(node_i2u_(face_word(f, k)));
      if (mine == ids) return f;
    }
    return 0;
  }
  // Faces whose ip_face_contact word has the bit.
  static std::vector<int32_t> faces_with_bit(int32_t bit) {
    std::vector<int32_t> faces;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f)
      if ((db_at(slot::ip_face_contact, f) & bit) != 0) faces.push_back(f);
    return faces;
  }
  static int32_t exterior_faces() {
    int32_t n = 0;
    for (int32_t f = 1; f <= ig(kFaceCount); ++f) n += db_at(slot::ip_face_ext, f) != 0;
    return n;
  }
  // (K + 4G/3) of an elastic material.
  static double modulus(double young, double poisson) {
    const double shear = young / (2.0 * (1.0 + poisson));
    const double bulk = young / (3.0 * (1.0 - 2.0 * poisson));
    return bulk + 4.0 * shear / 3.0;
  }

  BuildState state_;
};
