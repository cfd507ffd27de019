// The named-array catalogue: counts, slot numbers, class orders and naming rules.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "database.h"

namespace {

const DbCatalogueEntry* entry_of(std::string_view name) {
  for (const auto& e : db_catalogue())
    if (e.name == name) return &e;
  return nullptr;
}

// ---- Counts ------------------------------------------------------------------

TEST(Catalogue, NamesAndSlotsPerPool) {
  int64_t names[kDbPoolCount] = {}, slots[kDbPoolCount] = {};
  for (const auto& e : db_catalogue()) {
    ++names[e.pool];
    slots[e.pool] += e.slot_count;
  }
  EXPECT_EQ(names[kPoolI], 667);
  EXPECT_EQ(names[kPoolR], 498);
  EXPECT_EQ(names[kPoolS], 286);
  EXPECT_EQ(names[kPoolC], 23);
  EXPECT_EQ(db_catalogue().size(), 1474u);
  EXPECT_EQ(slots[kPoolI], 3771);
  EXPECT_EQ(slots[kPoolR], 2496);
  EXPECT_EQ(slots[kPoolS], 385);
  EXPECT_EQ(slots[kPoolC], 1022);
  EXPECT_EQ(slots[0] + slots[1] + slots[2] + slots[3], 7674);
  EXPECT_EQ(kDbNamedSlots[kPoolI], 3771);
  EXPECT_EQ(kDbNamedSlots[kPoolR], 2496);
  EXPECT_EQ(kDbNamedSlots[kPoolS], 385);
  EXPECT_EQ(kDbNamedSlots[kPoolC], 1022);
}

// Names of a pool cover slots 1..N in order, without gap or overlap, and end
// with the pool's end marker.
TEST(Catalogue, PoolsAreContiguousAndEndWithTheirMarker) {
  int64_t next[kDbPoolCount] = {1, 1, 1, 1};
  std::string_view last[kDbPoolCount];
  for (const auto& e : db_catalogue()) {
    EXPECT_EQ(e.first_slot, next[e.pool]) << e.name;
    next[e.pool] += e.slot_count;
    last[e.pool] = e.name;
  }
  EXPECT_EQ(last[kPoolI], "ip_iend");
  EXPECT_EQ(last[kPoolR], "ip_rend");
  EXPECT_EQ(last[kPoolS], "ip_send");
  EXPECT_EQ(last[kPoolC], "ip_cend");
}

TEST(Catalogue, NamesFollowTheNamingRules) {
  std::set<std::string_view> seen;
  for (const auto& e : db_catalogue()) {
    EXPECT_TRUE(seen.insert(e.name).second) << "repeated name " << e.name;
    EXPECT_TRUE(e.name.starts_with("ip_")) << e.name;
    EXPECT_LE(e.name.size(), 20u) << e.name;
    for (char c : e.name)
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(c) || c == '_')
          << e.name;
  }
}

// ---- Multi-slot names --------------------------------------------------------

struct MultiSlotCase {
  const char* name;
  DbPool pool;
  int64_t first_slot, slot_count;
};
const MultiSlotCase kMultiSlot[] = {
    {"ip_ikey", kPoolI, 1, 1000},          {"ip_ifcn", kPoolI, 1001, 1000},
    {"ip_ipos", kPoolI, 2001, 1000},       {"ip_sph_iptr", kPoolI, 3405, 100},
    {"ip_petrify_solid", kPoolI, 3717, 9}, {"ip_rkey", kPoolR, 1, 1000},
    {"ip_rfcn", kPoolR, 1001, 1000},       {"ip_sph_sptr", kPoolS, 234, 100},
    {"ip_ckey", kPoolC, 1, 1000},
};

TEST(Catalogue, MultiSlotNamesAreTheOnlyOnes) {
  int multi = 0;
  for (const auto& e : db_catalogue()) multi += e.slot_count > 1;
  EXPECT_EQ(multi, static_cast<int>(std::size(kMultiSlot)));
  for (const auto& c : kMultiSlot) {
    const DbCatalogueEntry* e = entry_of(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->pool, c.pool) << c.name;
    EXPECT_EQ(e->first_slot, c.first_slot) << c.name;
    EXPECT_EQ(e->slot_count, c.slot_count) << c.name;
  }
}

// ---- Slots of the published lists -------------------------------------------

struct SlotCase {
  const char* name;
  DbPool pool;
  int64_t first_slot;
};

// The first name of every line of the published slot lists, with its slot.
const SlotCase kListedSlots[] = {
    {"ip_ikey", kPoolI, 1},
    {"ip_ifcn", kPoolI, 1001},
    {"ip_ipos", kPoolI, 2001},
    {"ip_parm_size", kPoolI, 3001},
    {"ip_file_tree", kPoolI, 3010},
    {"ip_eos_unit", kPoolI, 3014},
    {"ip_idir_unit", kPoolI, 3018},
    {"ip_dp_unit", kPoolI, 3022},
    {"ip_efc_idata", kPoolI, 3029},
    {"ip_lc_idat", kPoolI, 3033},
    {"ip_trim_nhole", kPoolI, 3037},
    {"ip_mat_i2u", kPoolI, 3045},
    {"ip_part_i2u", kPoolI, 3050},
    {"ip_face_set_id", kPoolI, 3058},
    {"ip_remesh_box", kPoolI, 3065},
    {"ip_restart_list", kPoolI, 3069},
    {"ip_rebar_sph_conn", kPoolI, 3081},
    {"ip_node_type2", kPoolI, 3093},
    {"ip_cnorm_ptr", kPoolI, 3105},
    {"ip_element_u2i", kPoolI, 3115},
    {"ip_hex_face", kPoolI, 3119},
    {"ip_tetl_node", kPoolI, 3130},
    {"ip_tetl_mnode", kPoolI, 3139},
    {"ip_tetl_face", kPoolI, 3148},
    {"ip_tetl_edge", kPoolI, 3157},
    {"ip_solid_group", kPoolI, 3166},
    {"ip_tetl_invflg", kPoolI, 3176},
    {"ip_tetl_fail", kPoolI, 3185},
    {"ip_tetl_ext", kPoolI, 3194},
    {"ip_shell_i2u", kPoolI, 3203},
    {"ip_face_set_1", kPoolI, 3208},
    {"ip_face_ext_buk", kPoolI, 3220},
    {"ip_edge_1", kPoolI, 3225},
    {"ip_icon1", kPoolI, 3230},
    {"ip_jcon_ptr_free", kPoolI, 3234},
    {"ip_refine_interface", kPoolI, 3242},
    {"ip_csys_idat", kPoolI, 3253},
    {"ip_cont_mface", kPoolI, 3265},
    {"ip_cont_idface", kPoolI, 3277},
    {"ip_csup_idat", kPoolI, 3284},
    {"ip_csup_master", kPoolI, 3296},
    {"ip_csup_gpu_l2g", kPoolI, 3308},
    {"ip_cforce_ptr", kPoolI, 3314},
    {"ip_merge_ptr_buk", kPoolI, 3326},
    {"ip_load_iface", kPoolI, 3333},
    {"ip_rigid_nptr", kPoolI, 3338},
    {"ip_bc_periodic_idata", kPoolI, 3346},
    {"ip_sms_reorder", kPoolI, 3351},
    {"ip_freq_cut_idata", kPoolI, 3362},
    {"ip_tetl_cluster_id", kPoolI, 3367},
    {"ip_trim_idata", kPoolI, 3376},
    {"ip_forming_rigid", kPoolI, 3383},
    {"ip_forming_geo_id", kPoolI, 3390},
    {"ip_sph_cont_cflg2", kPoolI, 3402},
    {"ip_sph_iptr", kPoolI, 3405},
    {"ip_sph_id", kPoolI, 3505},
    {"ip_pdomain_ptr_fbuk", kPoolI, 3517},
    {"ip_pdomain_ipart", kPoolI, 3529},
    {"ip_pdomain_ijet", kPoolI, 3541},
    {"ip_sph_frag_num", kPoolI, 3545},
    {"ip_damper_idata", kPoolI, 3553},
    {"ip_output_fdisp", kPoolI, 3558},
    {"ip_damp_idata", kPoolI, 3566},
    {"ip_cent_idata", kPoolI, 3570},
    {"ip_pre_temp_ptr", kPoolI, 3575},
    {"ip_split_ptr", kPoolI, 3579},
    {"ip_field_idata", kPoolI, 3588},
    {"ip_load_therm_idata", kPoolI, 3598},
    {"ip_tri_conn_pric", kPoolI, 3610},
    {"ip_addmass_idata", kPoolI, 3621},
    {"ip_sburn_idata", kPoolI, 3630},
    {"ip_blastexp_idata", kPoolI, 3637},
    {"ip_reg_idata", kPoolI, 3641},
    {"ip_sms_l_idata", kPoolI, 3651},
    {"ip_output_idat", kPoolI, 3655},
    {"ip_path_proj_idata", kPoolI, 3662},
    {"ip_table_idata", kPoolI, 3666},
    {"ip_specimen_idata", kPoolI, 3670},
    {"ip_jintegral_idata", kPoolI, 3678},
    {"ip_senext_iglob", kPoolI, 3684},
    {"ip_cleanup_idata", kPoolI, 3696},
    {"ip_va_element_conn", kPoolI, 3700},
    {"ip_witness_idata", kPoolI, 3712},
    {"ip_petrify_solid", kPoolI, 3717},
    {"ip_apollo_idata", kPoolI, 3726},
    {"ip_undex_idata", kPoolI, 3734},
    {"ip_cfd_ptr", kPoolI, 3746},
    {"ip_outdmap_idata", kPoolI, 3752},
    {"ip_bforce_idata", kPoolI, 3756},
    {"ip_cpene_relax", kPoolI, 3761},
    {"ip_python_position", kPoolI, 3765},
    {"ip_iend", kPoolI, 3771},
    {"ip_rkey", kPoolR, 1},
    {"ip_rfcn", kPoolR, 1001},
    {"ip_parm_value", kPoolR, 2001},
    {"ip_efc_rdata", kPoolR, 2006},
    {"ip_function_rval", kPoolR, 2010},
    {"ip_trim_rhole", kPoolR, 2016},
    {"ip_rebar_rglob", kPoolR, 2020},
    {"ip_part_rdata", kPoolR, 2026},
    {"ip_edge_size", kPoolR, 2036},
    {"ip_node_eforce", kPoolR, 2048},
    {"ip_node_cmass", kPoolR, 2060},
    {"ip_cnorm_val", kPoolR, 2065},
    {"ip_tetl_dxi_dy", kPoolR, 2075},
    {"ip_tetl_volume", kPoolR, 2084},
    {"ip_shell_volume", kPoolR, 2093},
    {"ip_tetl_mass", kPoolR, 2103},
    {"ip_shell_mass", kPoolR, 2112},
    {"ip_tetl_fmat", kPoolR, 2122},
    {"ip_tetl_ini_fmat", kPoolR, 2131},
    {"ip_tetl_umat", kPoolR, 2140},
    {"ip_tetl_uinv", kPoolR, 2149},
    {"ip_tetl_rmat", kPoolR, 2158},
    {"ip_tetl_ueigvec", kPoolR, 2167},
    {"ip_tetl_ueigval", kPoolR, 2173},
    {"ip_tetl_stress", kPoolR, 2179},
    {"ip_tetl_strain", kPoolR, 2188},
    {"ip_tetl_deps", kPoolR, 2197},
    {"ip_tetl_history", kPoolR, 2206},
    {"ip_tetl_esize", kPoolR, 2215},
    {"ip_tetl_stiffness", kPoolR, 2224},
    {"ip_tetl_tstiff", kPoolR, 2233},
    {"ip_tetl_eosdata", kPoolR, 2242},
    {"ip_tetl_size_sf", kPoolR, 2251},
    {"ip_tetl_field", kPoolR, 2260},
    {"ip_tetl_psmooth", kPoolR, 2269},
    {"ip_sms_cluster_sf", kPoolR, 2278},
    {"ip_bc_periodic_rdata", kPoolR, 2282},
    {"ip_csys_rdat", kPoolR, 2288},
    {"ip_init_cont_rdata", kPoolR, 2292},
    {"ip_csup_rdat", kPoolR, 2304},
    {"ip_cforce_rdata", kPoolR, 2311},
    {"ip_load_therm_rface", kPoolR, 2315},
    {"ip_sms_acc", kPoolR, 2325},
    {"ip_boost", kPoolR, 2329},
    {"ip_joint_rdata", kPoolR, 2335},
    {"ip_spr_rdata", kPoolR, 2340},
    {"ip_output_rnode", kPoolR, 2348},
    {"ip_damp_rdata", kPoolR, 2353},
    {"ip_symm_plane_coord", kPoolR, 2357},
    {"ip_forming_geo_val", kPoolR, 2367},
    {"ip_split_rdata", kPoolR, 2371},
    {"ip_face_ext_bound", kPoolR, 2377},
    {"ip_tri_dir_hexq", kPoolR, 2389},
    {"ip_tri_sig_pril", kPoolR, 2401},
    {"ip_activate_rdata", kPoolR, 2405},
    {"ip_bc_rtherm", kPoolR, 2409},
    {"ip_sburn_rdata", kPoolR, 2419},
    {"ip_blastexp_rdata", kPoolR, 2425},
    {"ip_reg_eps_pric", kPoolR, 2437},
    {"ip_glue_line_rdata", kPoolR, 2443},
    {"ip_path_proj_rdata", kPoolR, 2447},
    {"ip_table_rdata", kPoolR, 2451},
    {"ip_bolt_rdata", kPoolR, 2455},
    {"ip_section_rdata", kPoolR, 2462},
    {"ip_forcint_rdata", kPoolR, 2466},
    {"ip_teleport_rdata", kPoolR, 2470},
    {"ip_apollo_rdata", kPoolR, 2475},
    {"ip_undex_rdata", kPoolR, 2483},
    {"ip_runaway_rdata", kPoolR, 2487},
    {"ip_node_rcurve", kPoolR, 2491},
    {"ip_rend", kPoolR, 2496},
    {"ip_sms_val", kPoolS, 1},
    {"ip_sburn_dimp", kPoolS, 8},
    {"ip_pdomain_rdata", kPoolS, 13},
    {"ip_pdomain_rad", kPoolS, 25},
    {"ip_pdomain_xi", kPoolS, 37},
    {"ip_pdomain_vdet", kPoolS, 49},
    {"ip_pdomain_cmat_soil", kPoolS, 61},
    {"ip_pdomain_reactant", kPoolS, 73},
    {"ip_sph_frag_mass", kPoolS, 83},
    {"ip_tetl_energy", kPoolS, 88},
    {"ip_tetl_gpu_dmg", kPoolS, 97},
    {"ip_tetl_dmg", kPoolS, 106},
    {"ip_tetl_eint", kPoolS, 115},
    {"ip_tetl_damp_data", kPoolS, 124},
    {"ip_tetl_damp_stress", kPoolS, 133},
    {"ip_tetl_sms", kPoolS, 142},
    {"ip_tetl_thick", kPoolS, 151},
    {"ip_csup_pstiff", kPoolS, 160},
    {"ip_csup_dens", kPoolS, 172},
    {"ip_csup_gpu_crv", kPoolS, 184},
    {"ip_csup_sclad", kPoolS, 196},
    {"ip_cont_pressure", kPoolS, 207},
    {"ip_forming_thick", kPoolS, 213},
    {"ip_sph_rdata", kPoolS, 217},
    {"ip_sph_cont_data", kPoolS, 229},
    {"ip_sph_sptr", kPoolS, 234},
    {"ip_frag_mass", kPoolS, 334},
    {"ip_va_damage", kPoolS, 339},
    {"ip_cfd_rdata", kPoolS, 351},
    {"ip_cfd_edet", kPoolS, 363},
    {"ip_cfd_psmooth", kPoolS, 375},
    {"ip_merge_sph_val", kPoolS, 384},
    {"ip_ckey", kPoolC, 1},
    {"ip_logical_string", kPoolC, 1001},
    {"ip_table_cval", kPoolC, 1005},
    {"ip_parm_cname", kPoolC, 1010},
    {"ip_object_cdata", kPoolC, 1015},
    {"ip_outdmap_cdata", kPoolC, 1019},
};

// Further slots named one by one.
const SlotCase kSpotSlots[] = {
    {"ip_node_coord", kPoolR, 2037},     {"ip_node_tfric", kPoolS, 201},
    {"ip_part_title", kPoolC, 1003},     {"ip_hexl_node", kPoolI, 3133},
    {"ip_hexl_restart", kPoolI, 3590},   {"ip_sph_flow", kPoolI, 3404},
    {"ip_sph_id", kPoolI, 3505},         {"ip_petrify_node", kPoolI, 3716},
    {"ip_apollo_idata", kPoolI, 3726},   {"ip_em_cable_ival_b", kPoolI, 3770},
    {"ip_bforce_rdata", kPoolR, 2488},   {"ip_cpene_rdata", kPoolR, 2489},
    {"ip_sph_history", kPoolS, 233},     {"ip_frag_mass", kPoolS, 334},
    {"ip_logical_string", kPoolC, 1001}, {"ip_python_buffer", kPoolC, 1021},
    {"ip_file_list", kPoolC, 1008},      {"ip_parm_cname", kPoolC, 1010},
    {"ip_file_tree", kPoolI, 3010},      {"ip_transform_idat", kPoolI, 3011},
};

class ListedSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(ListedSlot, DerivedSlotMatches) {
  const SlotCase& c = GetParam();
  const DbCatalogueEntry* e = entry_of(c.name);
  ASSERT_NE(e, nullptr) << c.name;
  EXPECT_EQ(e->pool, c.pool) << c.name;
  EXPECT_EQ(e->first_slot, c.first_slot) << c.name;
}
INSTANTIATE_TEST_SUITE_P(Lists, ListedSlot, ::testing::ValuesIn(kListedSlots));
INSTANTIATE_TEST_SUITE_P(Spots, ListedSlot, ::testing::ValuesIn(kSpotSlots));

// The generated constants are the same slots, usable at compile time.
static_assert(slot::ip_node_coord == 2037);
static_assert(slot::ip_ipos == 2001 && slot::ip_parm_size == 3001);
static_assert(slot::ip_petrify_solid == 3717 && slot::ip_apollo_idata == 3726);
static_assert(slot::ip_iend == 3771 && slot::ip_rend == 2496);
static_assert(slot::ip_send == 385 && slot::ip_cend == 1022);
static_assert(slot::ip_sph_sptr == 234 && slot::ip_frag_mass == 334);
static_assert(slot::ip_node_tfric == 201 && slot::ip_part_title == 1003);

// ---- Element-class families --------------------------------------------------

// Order A: by shape, then order of interpolation; order B: by class code.
const char* const kOrderA[] = {"tetl", "tetq", "tetc", "hexl", "hexq",
                               "hexc", "pril", "priq", "pric"};
const char* const kOrderB[] = {"tetl", "hexl", "tetq", "hexq", "tetc",
                               "hexc", "pril", "priq", "pric"};

struct FamilyCase {
  const char* field;
  DbPool pool;
  int64_t first_slot;
  char order;           // 'A' or 'B'
  int first_of, count;  // classes of the order taken (e.g. 3..8 for six classes)
};
const FamilyCase kFamilies[] = {
    {"inifmat_flg", kPoolI, 3106, 'A', 0, 9}, {"i2u", kPoolI, 3121, 'A', 0, 9},
    {"node", kPoolI, 3130, 'A', 0, 9},        {"mnode", kPoolI, 3139, 'A', 0, 9},
    {"face", kPoolI, 3148, 'A', 0, 9},        {"edge", kPoolI, 3157, 'A', 0, 9},
    {"lochis", kPoolI, 3167, 'A', 0, 9},      {"invflg", kPoolI, 3176, 'A', 0, 9},
    {"fail", kPoolI, 3185, 'A', 0, 9},        {"ext", kPoolI, 3194, 'A', 0, 9},
    {"pid", kPoolI, 3244, 'A', 0, 9},         {"cluster_id", kPoolI, 3367, 'A', 0, 9},
    {"forming_dir", kPoolI, 3384, 'A', 3, 6}, {"restart", kPoolI, 3589, 'B', 0, 9},
    {"dxi_dx", kPoolR, 2066, 'A', 0, 9},      {"dxi_dy", kPoolR, 2075, 'A', 0, 9},
    {"volume", kPoolR, 2084, 'A', 0, 9},      {"inivol", kPoolR, 2094, 'A', 0, 9},
    {"mass", kPoolR, 2103, 'A', 0, 9},        {"mscale", kPoolR, 2113, 'A', 0, 9},
    {"fmat", kPoolR, 2122, 'A', 0, 9},        {"ini_fmat", kPoolR, 2131, 'A', 0, 9},
    {"umat", kPoolR, 2140, 'A', 0, 9},        {"uinv", kPoolR, 2149, 'A', 0, 9},
    {"rmat", kPoolR, 2158, 'A', 0, 9},        {"ueigvec", kPoolR, 2167, 'A', 0, 6},
    {"ueigval", kPoolR, 2173, 'A', 0, 6},     {"stress", kPoolR, 2179, 'A', 0, 9},
    {"strain", kPoolR, 2188, 'A', 0, 9},      {"deps", kPoolR, 2197, 'A', 0, 9},
    {"history", kPoolR, 2206, 'A', 0, 9},     {"esize", kPoolR, 2215, 'A', 0, 9},
    {"stiffness", kPoolR, 2224, 'A', 0, 9},   {"tstiff", kPoolR, 2233, 'A', 0, 9},
    {"eosdata", kPoolR, 2242, 'A', 0, 9},     {"size_sf", kPoolR, 2251, 'A', 0, 9},
    {"field", kPoolR, 2260, 'A', 0, 9},       {"psmooth", kPoolR, 2269, 'B', 0, 9},
    {"dmgb", kPoolR, 2410, 'A', 0, 9},        {"energy", kPoolS, 88, 'A', 0, 9},
    {"gpu_dmg", kPoolS, 97, 'B', 0, 9},       {"dmg", kPoolS, 106, 'B', 0, 9},
    {"eint", kPoolS, 115, 'A', 0, 9},         {"damp_data", kPoolS, 124, 'B', 0, 9},
    {"damp_stress", kPoolS, 133, 'B', 0, 9},  {"sms", kPoolS, 142, 'A', 0, 9},
    {"thick", kPoolS, 151, 'A', 0, 9},
};

class ClassFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ClassFamily, ClassesStandInTheirOrder) {
  const FamilyCase& c = GetParam();
  const char* const* order = c.order == 'A' ? kOrderA : kOrderB;
  for (int i = 0; i < c.count; ++i) {
    const std::string name = std::string("ip_") + order[c.first_of + i] + "_" + c.field;
    const DbCatalogueEntry* e = entry_of(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->pool, c.pool) << name;
    EXPECT_EQ(e->first_slot, c.first_slot + i) << name;
  }
}
INSTANTIATE_TEST_SUITE_P(Catalogue, ClassFamily, ::testing::ValuesIn(kFamilies));

// The per-class arrays outside the ip_<class>_<field> pattern, all in order B.
TEST(Catalogue, TriangleAndRegularisationFamiliesUseClassCodeOrder) {
  const struct {
    const char* stem;
    DbPool pool;
    int64_t first_slot;
  } kStems[] = {{"ip_tri_conn_", kPoolI, 3602}, {"ip_tri_act_", kPoolI, 3612},
                {"ip_tri_dir_", kPoolR, 2386},  {"ip_tri_sig_", kPoolR, 2395},
                {"ip_reg_", kPoolI, 3642},      {"ip_reg_eps_", kPoolR, 2429}};
  for (const auto& s : kStems)
    for (int i = 0; i < 9; ++i) {
      const std::string name = std::string(s.stem) + kOrderB[i];
      const DbCatalogueEntry* e = entry_of(name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->pool, s.pool) << name;
      EXPECT_EQ(e->first_slot, s.first_slot + i) << name;
    }
}

}  // namespace
