// Array sizes of the model build: after the build of a deck every named array
// of the element and topology phases has the length its formula gives from
// the model counts.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "build_test_support.h"
#include "database.h"
#include "element_classes.h"
#include "shape_functions.h"
#include "element_state.h"
#include "solid_elements.h"

namespace {

constexpr int64_t kFacesPer[10] = {0, 4, 6, 4, 6, 4, 6, 5, 5, 5};
constexpr int64_t kEdgesPer[10] = {0, 6, 12, 6, 12, 6, 12, 9, 9, 9};

// The counts the formulas read, taken from the global records after the build.
struct Counts {
  int64_t nodes, shells, elements, largest_node, largest_element, parts, faces, edges;
  int64_t face_extra_nodes;  // non-corner face nodes by the face type codes
  int64_t face_corners;      // corner nodes of all faces (3 or 4 each): also their edges
  int64_t exterior_faces;
  int64_t n[10], points[10];
  int64_t f0, e0;
  // Sharer pairs: every element lists each of its faces and edges once.
  int64_t face_pairs, edge_pairs;
  static Counts now() {
    Counts c{};
    c.nodes = ig(kNodeCount);
    c.shells = ig(kShellCount);
    c.elements = ig(kElementCount);
    c.largest_node = ig(kLargestNodeId);
    c.largest_element = ig(kLargestElementId);
    c.parts = ig(kPartCount);
    c.faces = ig(kFaceCount);
    c.edges = ig(kEdgeCount);
    for (int64_t f = 1; f <= c.faces; ++f)
    {
      c.face_extra_nodes += kFaceTypeExtraNodes[db_at(slot::ip_face_1, 6 * (f - 1) + 5)];
      c.face_corners += db_at(slot::ip_face_1, 6 * (f - 1) + 4) != 0 ? 4 : 3;
      c.exterior_faces += db_at(slot::ip_face_ext, f) != 0 ? 1 : 0;
    }
    int64_t t = 0, h = 0, p = 0;
    for (int32_t k = 1; k <= 9; ++k) {
      c.n[k] = ig(kSolidCountFirst + k - 1);
      c.points[k] = ig(kIntegrationPointsFirst + k - 1);
      (is_tetrahedron(k) ? t : is_hexahedron(k) ? h : p) += c.n[k];
    }
    c.f0 = 6 * h + 4 * t + 5 * p + c.shells;
    c.e0 = 12 * h + 6 * t + 9 * p + 4 * c.shells;
    c.face_pairs = c.shells;
    c.edge_pairs = 4 * c.shells;
    for (int32_t k = 1; k <= 9; ++k) {
      c.face_pairs += kFacesPer[k] * c.n[k];
      c.edge_pairs += kEdgesPer[k] * c.n[k];
    }
    return c;
  }
};

using Formula = std::function<int64_t(const Counts&)>;
struct Row {
  std::string name;
  const char* pool;
  Formula size;
};

constexpr const char* kClasses[10] = {"",     "tetl", "hexl", "tetq", "hexq",
                                      "tetc", "hexc", "pril", "priq", "pric"};
constexpr int64_t kNodesPer[10] = {0, 4, 8, 10, 27, 20, 64, 6, 18, 40};
constexpr int64_t kCorner[10] = {0, 1, 8, 4, 8, 4, 8, 6, 6, 6};

int64_t jacobian_width(int32_t c) {
  return is_tetrahedron(c) || c == kPriq || c == kPric ? 12 : 9;
}

std::vector<Row> expected_sizes() {
  std::vector<Row> rows = {
      // Function slots, part index maps, materials and parts.
      {"ip_function_ival", "i", [](const Counts&) { return 100; }},
      {"ip_function_type", "i", [](const Counts&) { return 100; }},
      {"ip_function_length", "i", [](const Counts&) { return 1; }},
      {"ip_function_oper", "i", [](const Counts&) { return 1000; }},
      {"ip_function_rval", "r", [](const Counts&) { return 100; }},
      {"ip_part_i2u", "i", [](const Counts& c) { return std::max<int64_t>(1, c.parts); }},
      {"ip_part_matid", "i", [](const Counts& c) { return std::max<int64_t>(1, c.parts); }},
      {"ip_eos_parm", "r", [](const Counts&) { return 0; }},
      {"ip_mat_i2u", "i", [](const Counts&) { return 1; }},
      {"ip_mat_type", "i", [](const Counts&) { return 1; }},
      {"ip_mat_parm", "r", [](const Counts&) { return 200; }},
      {"ip_mat_fcn", "i", [](const Counts&) { return 200; }},
      {"ip_part_eosid", "i", [](const Counts& c) { return std::max<int64_t>(1, c.parts); }},
      {"ip_part_rdata", "r", [](const Counts& c) { return 1000 * std::max<int64_t>(1, c.parts); }},
      {"ip_part_title", "c", [](const Counts& c) { return 160 * std::max<int64_t>(1, c.parts); }},
      {"ip_logical_string", "c", [](const Counts&) { return 0; }},
      // Node tables and node-to-element lists.
      {"ip_node_i2u", "i", [](const Counts& c) { return c.nodes; }},
      {"ip_node_u2i", "i", [](const Counts& c) { return c.largest_node; }},
      {"ip_node_u2k", "i", [](const Counts& c) { return c.largest_node; }},
      {"ip_node_bc", "i", [](const Counts& c) { return c.nodes; }},
      {"ip_node_coord", "r", [](const Counts& c) { return 3 * c.nodes; }},
      {"ip_node_ccon1", "i", [](const Counts& c) { return c.nodes + 1; }},
      {"ip_node_ccon2", "i",
       [](const Counts& c) {
         int64_t corners = 4 * c.shells;
         for (int k = 1; k <= 9; ++k) corners += kClassCorners[k] * c.n[k];
         return 2 * corners;
       }},
      {"ip_element_u2i", "i", [](const Counts& c) { return 3 * c.largest_element; }},
      {"ip_element_u2k", "i", [](const Counts& c) { return 2 * c.largest_element; }},
      // Shells.
      {"ip_shell_i2u", "i", [](const Counts& c) { return c.shells; }},
      {"ip_shell_node", "i", [](const Counts& c) { return 4 * c.shells; }},
      {"ip_shell_pid", "i", [](const Counts& c) { return c.shells; }},
      {"ip_shell_volume", "r", [](const Counts& c) { return c.shells; }},
      {"ip_shell_mass", "r", [](const Counts& c) { return c.shells; }},
      {"ip_shell_edge", "i", [](const Counts& c) { return 4 * c.shells; }},
      {"ip_shell_face", "i", [](const Counts& c) { return c.shells; }},
      // Part element lists and solid groups.
      {"ip_part_eptr", "i", [](const Counts& c) { return c.elements > 0 ? c.parts + 1 : 0; }},
      {"ip_part_elist", "i", [](const Counts& c) { return 2 * c.elements; }},
      {"ip_solid_group", "i",
       [](const Counts&) {
         int64_t most = 0;
         for (int k = 0; k < 9; ++k) most = std::max<int64_t>(most, ig(kSolidGroupFirst + k));
         return 10 * most + 10;
       }},
      // Face and edge tables: estimates shrunk to the counts and the pairs.
      {"ip_face_1", "i", [](const Counts& c) { return 6 * c.faces; }},
      {"ip_face_2", "i", [](const Counts& c) { return c.faces + 1; }},
      {"ip_face_3", "i", [](const Counts& c) { return 2 * c.face_pairs; }},
      {"ip_face_7", "i", [](const Counts& c) { return c.face_pairs; }},
      {"ip_edge_1", "i", [](const Counts& c) { return 6 * c.edges; }},
      {"ip_edge_2", "i", [](const Counts& c) { return c.edges + 1; }},
      {"ip_edge_3", "i", [](const Counts& c) { return 2 * c.edge_pairs; }},
      // Edge angles, edge-to-face lists, contact face flags, reference areas
      // and face heat belong to surface contact (none in these decks).
      {"ip_edge_sharp", "r", [](const Counts&) { return 0; }},
      // Nothing reads edge sizes or face velocities.
      {"ip_edge_size", "r", [](const Counts&) { return 0; }},
      {"ip_face_4", "i", [](const Counts& c) { return c.faces + 1; }},
      {"ip_face_5", "i", [](const Counts& c) { return c.face_extra_nodes; }},
      // Every face lists each of its edges and each of its nodes once.
      {"ip_edge_face", "i", [](const Counts&) { return 0; }},
      {"ip_node_face_list", "i",
       [](const Counts& c) { return c.face_corners + c.face_extra_nodes; }},
      // Neighbours for seed geometries only (none here).
      {"ip_face_6", "i", [](const Counts&) { return 0; }},
      {"ip_face_neigh", "i", [](const Counts& c) { return 4 * c.faces; }},
      {"ip_face_norm", "r", [](const Counts& c) { return 3 * c.faces; }},
      {"ip_face_center", "r", [](const Counts& c) { return 3 * c.faces; }},
      {"ip_face_dq", "r", [](const Counts&) { return 0; }},
      {"ip_face_thickness", "s", [](const Counts& c) { return c.faces; }},
      {"ip_face_velo", "s", [](const Counts&) { return 0; }},
      // Node arrays.
      {"ip_scratch_1", "i",
       [](const Counts& c) {
         return std::max<int64_t>(1, c.parts) +
                std::max({3 * c.elements, 3 * c.faces, 6 * c.nodes}) + 3;
       }},
      {"ip_scratch_2", "r", [](const Counts& c) { return std::max(c.faces, 6 * c.nodes); }},
      // Made by the prescribed-motion set-up (no BC_MOTION here).
      {"ip_node_ptr_pre", "i", [](const Counts&) { return 0; }},
      {"ip_cnorm_ptr", "i", [](const Counts&) { return 0; }},  // released at the end
      {"ip_cnorm_val", "r", [](const Counts&) { return 0; }},
      // No stage of these decks prescribes coordinates.
      {"ip_node_predir", "i", [](const Counts&) { return 0; }},
      {"ip_node_precoord", "r", [](const Counts&) { return 0; }},
      // Particle domain, dampers and directional added masses only.
      {"ip_node_gforce", "r", [](const Counts&) { return 0; }},
      {"ip_node_jforce", "r", [](const Counts&) { return 0; }},
      {"ip_node_vecmass", "r", [](const Counts&) { return 0; }},
      {"ip_face_ext", "i", [](const Counts& c) { return c.faces; }},
      // The logical node selection works outside the pools.
      {"ip_logical", "i", [](const Counts&) { return 0; }},
      {"ip_face_pressure", "s", [](const Counts& c) { return c.faces; }},
      {"ip_node_pressure", "s", [](const Counts& c) { return c.nodes; }},
      {"ip_node_c_pressure", "s", [](const Counts& c) { return c.nodes; }},
      // Crack tips are marked by element and node, not by face.
      {"ip_face_ctip", "i", [](const Counts&) { return 0; }},
      {"ip_split_n2m", "i", [](const Counts& c) { return c.nodes; }},
      {"ip_split_n2g", "i", [](const Counts&) { return 0; }},  // no node splitting
      {"ip_edge_fptr", "i", [](const Counts&) { return 0; }},
      {"ip_node_face_ptr", "i", [](const Counts& c) { return c.nodes + 1; }},
      {"ip_node_static", "i", [](const Counts& c) { return c.nodes; }},
      {"ip_face_static", "i", [](const Counts& c) { return c.faces; }},
      {"ip_face_ext_ptr", "i", [](const Counts& c) { return std::max<int64_t>(c.faces + 1, 2); }},
      {"ip_face_ext_nbuk", "i", [](const Counts&) { return 3; }},
      {"ip_face_ext_bound", "r", [](const Counts&) { return 6; }},
      {"ip_symm_plane_dir", "r", [](const Counts&) { return 0; }},  // no symmetry plane
  };
  // Arrays of commands these decks do not have stay empty.
  const std::pair<const char*, const char*> absent[] = {
      {"ip_map_idata", "i"},      {"ip_part_set_id", "i"},      {"ip_csys_idat", "i"},
      {"ip_table_idata", "i"},    {"ip_efc_idata", "i"},        {"ip_trim_nhole", "i"},
      {"ip_lc_idat", "i"},        {"ip_lc3d_idat", "i"},        {"ip_function_idisc", "i"},
      {"ip_specimen_idata", "i"}, {"ip_restart_list", "i"},     {"ip_split_ptr", "i"},
      {"ip_eos_i2u", "i"},        {"ip_csup_idat", "i"},        {"ip_rebar_iglob", "i"},
      {"ip_element_set_id", "i"}, {"ip_specimen_element", "i"},
      {"ip_symm_plane_node", "i"},
      {"ip_node_cdir", "s"},      {"ip_split_edge_ptr", "i"},   {"ip_rebar_rtruss", "r"}};
  for (const auto& [name, pool] : absent)
    rows.push_back({name, pool, [](const Counts&) { return 0; }});
  for (const char* name : {"ip_node_type", "ip_node_type2", "ip_node_ext", "ip_node_free",
                           "ip_node_rigid", "ip_node_refmerge", "ip_node_ctip"})
    rows.push_back({name, "i", [](const Counts& c) { return c.nodes; }});
  for (const char* name :
       {"ip_node_vabs", "ip_node_mass", "ip_node_area", "ip_node_addstat", "ip_node_addmass"})
    rows.push_back({name, "r", [](const Counts& c) { return c.nodes; }});
  for (const char* name :
       {"ip_node_ini_coord", "ip_node_old_coord", "ip_node_velo", "ip_node_acc", "ip_node_disp",
        "ip_node_force", "ip_node_eforce", "ip_node_mforce", "ip_node_norm", "ip_node_rad"})
    rows.push_back({name, "r", [](const Counts& c) { return 3 * c.nodes; }});
  rows.push_back({"ip_face_refine", "i", [](const Counts& c) { return c.faces; }});
  rows.push_back({"ip_face_contact", "i", [](const Counts&) { return 0; }});
  for (const char* name : {"ip_face_area", "ip_face_size"})
    rows.push_back({name, "r", [](const Counts& c) { return c.faces; }});
  // Surface contact (reference areas, face temperatures) and the particle
  // domain (face speeds and paddings) only.
  for (const char* name : {"ip_face_ini_area", "ip_face_t", "ip_face_padding", "ip_face_vmax"})
    rows.push_back({name, "r", [](const Counts&) { return 0; }});

  // Per-class arrays: (suffix, pool, per element of class c).
  struct PerClass {
    const char* suffix;
    const char* pool;
    std::function<int64_t(int32_t, const Counts&)> per;
  };
  const std::vector<PerClass> per_class = {
      {"restart", "i", [](int32_t, const Counts&) { return 1; }},
      {"dmgb", "r", [](int32_t, const Counts&) { return 0; }},  // no brittle material
      {"i2u", "i", [](int32_t, const Counts&) { return 1; }},
      {"node", "i", [](int32_t c, const Counts&) { return kNodesPer[c]; }},
      {"dmg", "s", [](int32_t c, const Counts&) { return 3 * kCorner[c]; }},
      {"pid", "i", [](int32_t, const Counts&) { return 1; }},
      {"lochis", "i", [](int32_t, const Counts&) { return 1; }},
      // hexl's are computed where needed from four threads on.
      {"dxi_dx", "r",
       [](int32_t c, const Counts& k) {
         return c == 2 && hexl_inverse_jacobians_unstored() ? 0 : jacobian_width(c) * k.points[c];
       }},
      // hexl's reference ones are formed from the reference coordinates
      // from four threads on.
      {"dxi_dy", "r",
       [](int32_t c, const Counts& k) {
         return c == 2 && hexl_reference_inverses_formed() ? 0 : jacobian_width(c) * k.points[c];
       }},
      {"volume", "r", [](int32_t c, const Counts& k) { return k.points[c]; }},
      {"inivol", "r", [](int32_t c, const Counts& k) { return k.points[c]; }},
      {"mass", "r", [](int32_t, const Counts&) { return 1; }},
      {"mscale", "r", [](int32_t, const Counts&) { return 2; }},
      // Nothing in these decks reads F but the stages of the cycle.
      {"fmat", "r", [](int32_t, const Counts&) { return 0; }},
      {"inifmat_flg", "i", [](int32_t, const Counts&) { return 1; }},
      // Created by the first store of an initial gradient.
      {"ini_fmat", "r", [](int32_t, const Counts&) { return 0; }},
      {"umat", "r", [](int32_t c, const Counts& k) { return 6 * k.points[c]; }},
      // Not kept: formed from U where needed.
      {"uinv", "r", [](int32_t, const Counts&) { return 0; }},
      {"rmat", "r", [](int32_t c, const Counts& k) { return 9 * k.points[c]; }},
      {"stress", "r", [](int32_t c, const Counts& k) { return 6 * k.points[c]; }},
      {"strain", "r", [](int32_t c, const Counts& k) { return 6 * k.points[c]; }},
      // The frames' effective strain rate reads the increments.
      {"deps", "r", [](int32_t c, const Counts& k) { return 6 * k.points[c]; }},
      {"eint", "s", [](int32_t c, const Counts& k) { return k.points[c]; }},
      // Only with pressure smoothing (none here).
      {"psmooth", "r", [](int32_t, const Counts&) { return 0; }},
      // Parts without a material take the rigid dummy material: one history
      // variable per point.
      {"history", "r", [](int32_t c, const Counts& k) { return k.points[c]; }},
      {"energy", "s", [](int32_t, const Counts&) { return 1; }},
      {"invflg", "i", [](int32_t, const Counts&) { return 1; }},
      {"fail", "i", [](int32_t, const Counts&) { return 1; }},
      {"ext", "i", [](int32_t, const Counts&) { return 1; }},
      // Only a deck with an equation of state keeps its data (none here).
      {"eosdata", "r", [](int32_t, const Counts&) { return 0; }},
      {"size_sf", "r",
       [](int32_t c, const Counts&) { return is_tetrahedron(c)  ? 2
                                             : is_hexahedron(c) ? 4
                                                                : 3; }},
      {"cluster_id", "i",
       [](int32_t c, const Counts&) { return is_tetrahedron(c)  ? 1
                                             : is_hexahedron(c) ? 3
                                                                : 2; }},
      {"face", "i", [](int32_t c, const Counts&) { return kFacesPer[c]; }},
      {"edge", "i", [](int32_t c, const Counts&) { return kEdgesPer[c]; }},
      {"esize", "r", [](int32_t, const Counts&) { return 1; }},
      {"stiffness", "r", [](int32_t, const Counts&) { return 6; }},
      {"tstiff", "r", [](int32_t, const Counts&) { return 1; }},
  };
  for (const PerClass& f : per_class)
    for (int32_t c = 1; c <= 9; ++c) {
      const auto per = f.per;
      rows.push_back({std::string("ip_") + kClasses[c] + "_" + f.suffix, f.pool,
                      [per, c](const Counts& k) { return per(c, k) * k.n[c]; }});
    }
  return rows;
}

int64_t capacity(const Row& row) {
  int64_t first = 0, next = 0;
  db_pointer_id_(row.name, first, next, row.pool);
  const DbPool pool = row.pool[0] == 'i'   ? kPoolI
                      : row.pool[0] == 'r' ? kPoolR
                      : row.pool[0] == 's' ? kPoolS
                                           : kPoolC;
  return db_capacity(pool, first);
}

struct SizeCase {
  const char* model;
  std::string (*deck)();
};

std::string hexl_block() {
  return hexl_block_deck(4);
}
// Separate elements of five classes, each placed at its class's parametric
// node positions and shifted along x, so that no two elements touch.
std::string mixed_classes() {
  struct Group {
    const char* keyword;
    int32_t cls, count, nodes, fields;  // fields: node fields of the command
    bool split;                          // nodes on cards of their own
  };
  const Group groups[] = {{"ELEMENT_LTET", 1, 5, 4, 4, false},
                          {"ELEMENT_SOLID", 2, 3, 8, 8, false},
                          {"ELEMENT_LPRISM", 7, 4, 6, 8, false},
                          {"ELEMENT_QTET", 3, 2, 10, 10, true},
                          {"ELEMENT_QHEX", 4, 2, 27, 27, true}};
  std::ostringstream nodes, elements;
  int32_t node = 0, element = 0;
  double shift = 0.0;
  for (const Group& g : groups) {
    elements << "*" << g.keyword << "\n";
    for (int32_t e = 0; e < g.count; ++e, shift += 3.0) {
      elements << ++element << ", 1";
      for (int32_t k = 1; k <= g.fields; ++k) {
        if (k <= g.nodes) {
          double pt[4];  // tetrahedral classes give four volume coordinates
          solid_node_point_(g.cls, k, pt);
          nodes << ++node << ", " << pt[0] + shift << ", " << pt[1] << ", " << pt[2] << "\n";
        }
        elements << ((g.split && (k - 1) % 10 == 0) ? "\n" : ", ") << node;
      }
      elements << "\n";
    }
  }
  return "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*PART\n\"mixed\"\n1, 0\n*NODE\n" + nodes.str() +
         elements.str() + "*END\n";
}
std::string shells_only() {
  MeshDeck d;
  d.add_nodes(12);
  d.add_elements("ELEMENT_SHELL", 7, 4);
  return d.str();
}
std::string mesh_free() {
  MeshDeck d;
  return d.str();
}

class BuildSizes : public BuildTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BuildSizes, EveryArrayHasTheLengthOfItsFormula) {
  build_deck(GetParam().deck());
  const Counts c = Counts::now();
  for (const Row& row : expected_sizes())
    EXPECT_EQ(capacity(row), row.size(c)) << GetParam().model << ": " << row.name;
  // The bucket list holds every exterior face at least once.
  EXPECT_GE(db_capacity(kPoolI, slot::ip_face_ext_buk), c.exterior_faces) << GetParam().model;
}

INSTANTIATE_TEST_SUITE_P(Models, BuildSizes,
                         ::testing::Values(SizeCase{"hexl block", hexl_block},
                                           SizeCase{"mixed classes", mixed_classes},
                                           SizeCase{"shells only", shells_only},
                                           SizeCase{"mesh free", mesh_free}),
                         [](const auto& info) {
                           std::string name = info.param.model;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// The counts themselves come from the deck.
TEST_F(BuildTest, CountsOfAMixedMeshComeFromTheDeck) {
  build_deck(mixed_classes());
  // 5 x 4 + 3 x 8 + 4 x 6 + 2 x 10 + 2 x 27 nodes, none shared.
  EXPECT_EQ(ig(kNodeCount), 142);
  EXPECT_EQ(ig(kSolidCountFirst + kTetl - 1), 5);
  EXPECT_EQ(ig(kSolidCountFirst + kHexl - 1), 3);
  EXPECT_EQ(ig(kSolidCountFirst + kPril - 1), 4);
  EXPECT_EQ(ig(kSolidCountFirst + kTetq - 1), 2);
  EXPECT_EQ(ig(kSolidCountFirst + kHexq - 1), 2);
  EXPECT_EQ(ig(kShellCount), 0);
  EXPECT_EQ(ig(kElementCount), 16);
  EXPECT_EQ(ig(kLargestNodeId), 142);
  EXPECT_EQ(ig(kLargestElementId), 16);
  EXPECT_EQ(ig(kElementTablesReady), 1);
}

// F and the strain increments are stored only where a reader besides the
// element stages of the cycle asks for them; a reader of one not stored
// stops the run, naming the array.
struct KeptCase {
  const char* what;
  const char* output;  // the *OUTPUT command of the deck
  bool fmat, deps;
};
const KeptCase kKeptCases[] = {
    {"default output, frames with the strain rate", "", false, true},
    {"frames without element results", "*OUTPUT\n1.0e20, 1.0e20, 1.0e20\n0, 2\n", false, false},
    {"state files of every part", "*OUTPUT\n1.0e20, 1.0e20, 1.0e20\n0, 2, 100\n", true, false},
};

class KeptArrays : public BuildTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptArrays, FAndIncrementsAreStoredOnlyForTheirReaders) {
  const KeptCase& k = GetParam();
  std::string deck = hexl_block();
  deck.insert(deck.find("*KEYWORD\n") + 9, k.output);
  build_deck(deck);
  const int64_t points = 8LL * ig(kSolidCountFirst + kHexl - 1);
  ASSERT_GT(points, 0);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_fmat), k.fmat ? 9 * points : 0);
  EXPECT_EQ(db_capacity(kPoolR, slot::ip_hexl_deps), k.deps ? 6 * points : 0);
  const SolidArrays a = solid_arrays_(kHexl);
  EXPECT_EQ(a.fmat != nullptr, k.fmat);
  EXPECT_EQ(a.deps != nullptr, k.deps);
}

INSTANTIATE_TEST_SUITE_P(Decks, KeptArrays, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           std::replace(name.begin(), name.end(), ',', '_');
                           return name;
                         });

using BuildDeathTest = BuildTest;
TEST_F(BuildDeathTest, ReadingFWhereItIsNotStoredStopsNamingIt) {
  std::string deck = hexl_block();
  deck.insert(deck.find("*KEYWORD\n") + 9, kKeptCases[1].output);
  build_deck(deck);
  double f[9];
  // The database's stop messages go to standard output.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        get_deformation_gradient_(1, kHexl, 1, f);
      },
      ::testing::ExitedWithCode(1), "array not kept in this run\n.*ip_hexl_fmat");
}

// A shell of a part whose material is not rigid stops the build.
TEST_F(BuildDeathTest, ShellOfAPartWithoutRigidMaterialStops) {
  const std::string deck =
      "*KEYWORD\n*TIME\n0.01, 0.0, 0.0, 0.001\n*MAT_ELASTIC\n1, 7850.0, 2.1e11, 0.3\n"
      "*PART\n\"plate\"\n1, 1\n*NODE\n1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n"
      "3, 1.0, 1.0, 0.0\n4, 0.0, 1.0, 0.0\n*ELEMENT_SHELL\n1, 1, 1, 2, 3, 4\n*END\n";
  EXPECT_EXIT(build_deck(deck), ::testing::ExitedWithCode(1), "");
}

}  // namespace
