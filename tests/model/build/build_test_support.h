// Set-up of the model build tests: decks read as the start-up reads them,
// the build phases run in-process, and generated meshes of every class.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "clocks.h"
#include "globals.h"
#include "material_layout.h"
#include "model/build/build_internal.h"
#include "parameters/parameter_test_support.h"

class BuildTest : public ParameterTest {
 protected:
  // Reads the deck as the start-up does; the build phase starts after it.
  void read_deck_text(const std::string& text) {
    ParameterTest::read_deck_text(text);
    ig(kModelBuildPhase) = 1;
  }
  // The phases up to the node topology, in their order.
  void run_build() {
    BuildState state;
    run_build(state);
  }
  void run_build(BuildState& state) {
    build_prologue(state);
    set_history_layout_();
    build_model_tables_1(state);
    build_time_command();
    build_output_command();
    build_model_tables_2(state);
    build_topology(state);
  }
  // The phases on to the initial velocities.
  void run_build_to_initial_states() {
    BuildState state;
    run_build(state);
    build_geometries_and_sets(state);
    build_initial_states(state);
  }
  // The phases on to mass scaling: what the particle-domain set-up finds.
  void run_build_to_particles(BuildState& state) {
    run_build(state);
    build_geometries_and_sets(state);
    build_initial_states(state);
    build_contact(state);
    build_loads_outputs(state);
    build_mass_scaling(state);
  }
  void build_deck(const std::string& text) {
    read_deck_text(text);
    run_build();
  }
};

// Generated meshes: nodes on a grid and elements of the requested classes.
struct MeshDeck {
  std::ostringstream text;
  int32_t next_element = 1;
  int32_t nodes = 0;

  MeshDeck() { text << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"mesh\"\n1, 0\n"; }
  // n nodes with IDs 1..n on a line.
  void add_nodes(int32_t n) {
    text << "*NODE\n";
    for (int32_t k = 1; k <= n; ++k) text << k << ", " << k << ".0, 0.0, 0.0\n";
    nodes = n;
  }
  // count elements of a keyword, each naming `per` nodes (IDs cycle through
  // the nodes); `split` puts the nodes on a card of their own.
  void add_elements(const std::string& keyword, int32_t count, int32_t per, bool split = false,
                    int32_t per_card = 10) {
    text << "*" << keyword << "\n";
    int32_t node = 1;
    for (int32_t e = 0; e < count; ++e) {
      text << next_element++ << ", 1";
      for (int32_t k = 0; k < per; ++k) {
        if (k == 0 && split)
          text << "\n";
        else if (split && k % per_card == 0)
          text << "\n";
        else
          text << ", ";
        text << node;
        node = node % nodes + 1;
      }
      text << "\n";
    }
  }
  std::string str() { return text.str() + "*END\n"; }
};

// An n x n x n block of linear hexahedra.
inline std::string hexl_block_deck(int32_t n) {
  std::ostringstream d;
  d << "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"block\"\n1, 0\n*NODE\n";
  const int32_t m = n + 1;
  auto id = [m](int32_t i, int32_t j, int32_t k) { return 1 + i + m * (j + m * k); };
  for (int32_t k = 0; k < m; ++k)
    for (int32_t j = 0; j < m; ++j)
      for (int32_t i = 0; i < m; ++i)
        d << id(i, j, k) << ", " << i << ".0, " << j << ".0, " << k << ".0\n";
  d << "*ELEMENT_SOLID\n";
  int32_t e = 1;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        d << e++ << ", 1, " << id(i, j, k) << ", " << id(i + 1, j, k) << ", " << id(i + 1, j + 1, k)
          << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", " << id(i + 1, j, k + 1)
          << ", " << id(i + 1, j + 1, k + 1) << ", " << id(i, j + 1, k + 1) << "\n";
  d << "*END\n";
  return d.str();
}
