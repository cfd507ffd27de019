// Field unit tables (the quantity each card field holds), the conversion of
// card fields, and the replacement of unit words in deck lines.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "card_reader_internal.h"
#include "database.h"
#include "globals.h"
#include "input_lines.h"
#include "keyword_ids.h"
#include "messages.h"
#include "units_system.h"

namespace {

// One row of a field unit table. `fields` lists "fields -> quantity" groups
// separated by ";", fields as single numbers or ranges "a-b", e.g.
// "4, 9 -> 2; 6 -> 3": fields 4 and 9 hold lengths, field 6 a time.
struct FieldUnitRow {
  int32_t unit_table_id;  // keyword id, or family base + sub-id
  std::string_view keyword;
  std::string_view fields;
};

// clang-format off
constexpr FieldUnitRow kFieldUnits[] = {
  // Keywords (ip_key_unit).
  {1,    "NODE",                        "2-4 -> 2"},
  // PART: the particles' radius and life span; their count (9) is a count.
  {10,   "PART",                        "4, 10 -> 2; 6, 11 -> 3"},
  {20,   "BC_MOTION",                   "7-8 -> 3"},
  // TIME: the end, the smallest and largest steps and the start time.
  {21,   "TIME",                        "1, 3-4, 6 -> 3"},
  {24,   "INITIAL_VELOCITY",            "1 -> 3; 3-5 -> 7; 6-8, 12-14 -> 12; 9-11 -> 2"},
  {25,   "RELOCATE_NODE",               "2-4 -> 2"},
  {27,   "LOAD_PRESSURE",               "5-6, 10 -> 3"},
  {32,   "LOAD_FORCE",                  "7-8 -> 3"},
  {33,   "LOAD_THERMAL_SURFACE",        "6-7 -> 3"},
  {35,   "MERGE",                       "5 -> 2"},
  {36,   "OUTPUT",                      "1-3 -> 3"},
  // SPRINGBACK: the sample interval and the time since the last sample,
  // the kinetic energy of the previous sample.
  {40,   "SPRINGBACK",                  "2, 4 -> 3; 5 -> 6"},
  {41,   "TRIM",                        "4 -> 3; 10-12 -> 2"},
  {44,   "RIGID_BODY_DAMPING",          "3 -> 44; 4-5 -> 3"},
  {46,   "ACTIVATE_ELEMENT",            "4-5 -> 3"},
  {49,   "RIGID_BODY_JOINT",            "16 -> 2; 18 -> 13; 22-24 -> 6"},
  {55,   "CONNECTOR_SPR",               "8-9, 13-14 -> 2; 10 -> 1; 11-12 -> 10"},
  {56,   "BC_SYMMETRY",                 "5 -> 2"},
  {59,   "LOAD_THERMAL_BODY",           "6-7 -> 3"},
  {62,   "PATH",                        "3-5 -> 2"},  // x, y, z of the repeating card
  {63,   "PATH_PROJECT",                "2 -> 1"},
  {64,   "CONNECTOR_SPRING",            "4 -> 1; 5 -> 13; 7 -> 10; 9 -> 2"},
  {65,   "LOAD_DAMPING",                "4 -> 11; 5 -> 3"},
  {66,   "SMS_CLUSTER",                 "4 -> 2"},
  {67,   "RIGID_BODY_INERTIA",          "2 -> 1; 3-5 -> 2; 6-11 -> 20"},
  {69,   "LOAD_CENTRIFUGAL",            "5-6 -> 3"},
  {71,   "INITIAL_CONTACT_LEGACY",      "6-9 -> 2"},
  {74,   "TRANSFORM",                   "10-15 -> 2"},
  {79,   "BC_TEMPERATURE",              "5-6 -> 3"},
  {80,   "PROP_THERMAL",                "2 -> 17; 3 -> 18; 4 -> 19; 6 -> 8"},
  {81,   "INITIAL_TEMPERATURE",         "4 -> 8"},
  {84,   "PRESTRESS_BOLT",              "5-6 -> 3"},
  // DETONATION_POINT: the point, the lighting time, the detonation speed, the
  // lighting radius and the Chapman-Jouguet pressure of the check.
  {85,   "DETONATION_POINT",            "1-3, 6 -> 2; 4 -> 3; 5 -> 7; 7 -> 5"},
  {93,   "MERGE_DUPLICATED_NODES",      "5 -> 2"},
  {95,   "SPH_EMITTER",                 "3 -> 7"},
  {97,   "LOAD_SHEAR",                  "7-8 -> 3"},
  {100,  "OUTPUT_SENSOR",               "3-6 -> 2"},
  {104,  "INITIAL_THICKNESS",           "2 -> 2"},
  {110,  "CONTACT",                     "9 -> 15; 10-11 -> 3; 16-18 -> 2; 25 -> 5"},
  {113,  "ADD_MASS",                    "4 -> 1"},
  {116,  "INITIAL_CONTACT",             "8-11 -> 2"},
  {117,  "COMPONENT_REBAR",             "9-15 -> 2"},
  // POWDER_BURN_IGNITE: the centre and the radius of the ignition sphere, the
  // ignition time and temperature (the reals the powder burn reads in the
  // order x, y, z, time, radius, temperature), and the smallest burn rate (a
  // recession speed).
  {120,  "POWDER_BURN_IGNITE",          "9-11, 13 -> 2; 12 -> 3; 14 -> 8; 15 -> 7"},
  {122,  "SPH_SENSOR_FLOW",             "2-5 -> 2"},
  {124,  "INITIAL_STATE_PBLAST",        "6-8, 12, 15 -> 2; 9-11 -> 7; 13 -> 6; 14 -> 1"},
  {130,  "VELOCITY_CAP",                "1-4 -> 7"},
  {132,  "PARTICLE_DOMAIN",             "5 -> 15; 6, 8 -> 3; 9-14, 21 -> 2"},
  {134,  "PARTICLE_DETONATION",         "3-5, 7 -> 2; 6 -> 3"},
  {139,  "PRESTRESS_BLIND_HOLE_BOLT",   "5-6 -> 3"},
  {144,  "CONNECTOR_GLUE_LINE",         "7-10, 18 -> 2; 11 -> 4; 12, 14-15 -> 5; 16-17 -> 13"},
  {146,  "CONNECTOR_SPOT_WELD",         "6-10 -> 2; 11 -> 1; 12 -> 13; 13-14 -> 10; 15-16 -> 6"},
  {147,  "CONNECTOR_GLUE_SURFACE",      "6-7 -> 2; 8 -> 4; 9, 11-12 -> 5; 13-14 -> 13"},
  // LOAD_AIR_BLAST: the charge centre and the end time; the charge is in kg of
  // TNT in every unit system (the blast fits take it so).
  {148,  "LOAD_AIR_BLAST",              "5-7 -> 2; 12 -> 3"},
  // REDISTRIBUTE_MESH_CARTESIAN: the centre (card 3); c4 before it is a share.
  {153,  "REDISTRIBUTE_MESH_CARTESIAN", "10-12 -> 2"},
  {156,  "SPH_DOMAIN",                  "1-6 -> 2"},
  {157,  "OUTPUT_SECTION",              "5-6 -> 2"},
  {160,  "OUTPUT_J_INTEGRAL",           "5-6 -> 2"},
  {161,  "OUTPUT_SENSOR_THICKNESS",     "3-5 -> 2; 7-8 -> 3"},
  {163,  "SUBDIVIDE_PART_THICKNESS",    "4-6 -> 2"},
  {166,  "TRIM_HOLE",                   "5-7 -> 2"},
  {169,  "CONNECTOR_DAMPER",            "5-6 -> 2; 7 -> 1; 9 -> 13"},
  {170,  "INITIAL_STATE_REBAR",         "2-3 -> 2; 6 -> 5"},
  {174,  "PARTICLE_PRESCRIBE_STATE",    "7-8 -> 3"},  // application interval, end time
  // VULNERABLE_AREA_ASSESSMENT and VAA: the critical RHA thickness (VAA: the
  // reference material capacity), the abscissa of the critical thickness
  // curve, the reference density and the probe diameter; the trajectory grid
  // size and the VAA reference density lie in fields that the two forms read
  // differently (kFormFieldUnits).
  {175,  "VULNERABLE_AREA_ASSESSMENT",  "8, 18 -> 2; 10 -> 7; 11 -> 4"},
  {179,  "BC_TELEPORT",                 "5 -> 3; 8-10 -> 2; 14-16 -> 7"},
  // x_1, x_2, R, s_ref; v_min; mf_min.
  {180,  "PARTICLE_SPH_JET",            "3-9, 14 -> 2; 11 -> 7; 12 -> 1"},
  {181,  "PROP_SPOT_WELD",              "2-3 -> 2; 4 -> 1; 5 -> 13; 6-7 -> 10; 8-9 -> 6"},
  {187,  "PETRIFY",                     "5-6 -> 3"},
  {189,  "LOAD_THERMAL_RADIATION",      "5 -> 8; 6 -> 2; 7 -> 3"},
  // x_1 and w on card 2, x_2 and x_3 on cards 3 and 4.
  {195,  "PARTICLE_SPH_JET_LSC",        "3-6, 11-16 -> 2"},
  {196,  "EROSION_CRITERION",           "4 -> 3"},
  {209,  "BOLT_FAILURE",                "4-5 -> 10; 6 -> 6"},
  // Material types (ip_mat_unit, 1000 + type): field 2 the density, field 3
  // the elastic modulus (not for MAT_RIGID).
  {1001, "MAT_ELASTIC",                 "2 -> 4; 3 -> 5; 11 -> 11; 12 -> 3"},
  {1002, "MAT_JC",                      "2 -> 4; 3, 9-10 -> 5; 14-15 -> 8; 16 -> 12; 17 -> 18"},
  {1003, "MAT_METAL",                   "2 -> 4; 3, 20 -> 5; 13 -> 12; 15-16 -> 8"},
  {1004, "MAT_RIGID",                   "2 -> 4"},
  // MAT_FORMING: the initial back stresses (the initial plastic strains and
  // the distortion weights are plain numbers).
  {1006, "MAT_FORMING",                 "2 -> 4; 3, 20-22 -> 5"},
  // MAT_GRANULAR: the pressure and yield stresses are its curves'.
  {1007, "MAT_GRANULAR",                "2 -> 4; 3 -> 5"},
  {1008, "MAT_FLUID",                   "2 -> 4; 3, 5, 9 -> 5; 4 -> 11"},
  {1009, "MAT_ORTHOTROPIC",             "2 -> 4; 3-5, 11-14, 16 -> 5; 9 -> 11; 10 -> 3"},
  {1020, "MAT_JH_CERAMIC",              "2 -> 4; 3, 15, 17-18, 22-24 -> 5; 14 -> 12"},
  {1021, "MAT_JHC_CONCRETE",            "2 -> 4; 3, 13-14, 17-18, 20, 24-26 -> 5; 15 -> 12"},
  {1022, "MAT_FOAM",                    "2 -> 4; 3, 10 -> 5"},
  // MAT_COMPOSITE_DAMAGE: the moduli and strengths (field 25 the residual
  // fibre compressive strength), the reference point of the material axes.
  {1023, "MAT_COMPOSITE_DAMAGE",        "2 -> 4; 3-5, 10-25 -> 5; 52-54 -> 2"},
  {1024, "MAT_CREEP",                   "2 -> 4; 3, 9-10, 13-15 -> 5"},
  // MAT_ORTHOTROPIC_2: matrix and fibre moduli, the damage work and the fibre
  // failure stress; the reference point of the fibre directions.
  {1025, "MAT_ORTHOTROPIC_2",           "2 -> 4; 3, 5, 20-21 -> 5; 9-11 -> 2"},
  {1026, "MAT_MULTILAYER_ORTHOTROPIC",  "2 -> 4; 3-5, 9-11 -> 5; 25 -> 11"},
  {1027, "MAT_GRANULAR_CAP",            "2 -> 4; 3, 13 -> 5"},
  {1028, "MAT_MOONEY_RIVLIN",           "2 -> 4; 3, 9-10 -> 5; 11, 13, 15, 17 -> 11; 12, 14, 16, 18 -> 3"},
  // MAT_TISSUE_DISPERSED: the matrix shear modulus, the bulk modulus kappa
  // and the fibre modulus Ef; (A/H0) holds k1, a stress, in the exponential
  // fibre law but a ratio in the helical one (see kNoQuantityFields).
  {1030, "MAT_TISSUE_DISPERSED",        "2 -> 4; 3, 11, 20 -> 5"},
  {1029, "MAT_JC_FIELD",                "2 -> 4; 3, 9-10, 19 -> 5; 14-15 -> 8; 16 -> 12; 17 -> 18"},
  {1031, "MAT_CERAMIC",                 "2 -> 4; 3, 9, 11, 17-19 -> 5; 14 -> 14; 15 -> 3"},
  {1032, "MAT_VISCO_PLASTIC",           "2 -> 4; 3, 9-10, 12 -> 5; 15 -> 12; 19-20 -> 8"},
  {1033, "MAT_FORMING_R",               "2 -> 4; 3 -> 5"},
  {1034, "MAT_CONCRETE_2017",           "2 -> 4; 3, 9-12, 15-17, 19, 24 -> 5; 18, 20 -> 12; 21 -> 11; 22 -> 3"},
  {1035, "MAT_CABLE",                   "2 -> 4; 3, 9-10 -> 5"},
  // MAT_COMPOSITE, MAT_COMPOSITE_WOVEN: moduli, strengths (field 22 the residual
  // fibre compressive strength) and the reference strain rate.
  {1036, "MAT_COMPOSITE",               "2 -> 4; 3-5, 12-22 -> 5; 28 -> 12"},
  {1037, "MAT_COMPOSITE_WOVEN",         "2 -> 4; 3-5, 12-22 -> 5; 28 -> 12"},
  {1038, "MAT_REBAR",                   "2 -> 4; 3, 12-13 -> 5; 11 -> 12"},
  // MAT_POWDER_BURN: the gas cv, the ignition temperature, pressure and
  // relaxation time, the hardening A and B, the grain temperature; e0 is
  // energy per mass (see kNoQuantityFields).
  {1039, "MAT_POWDER_BURN",             "2 -> 4; 3, 15, 18-19 -> 5; 9 -> 18; 14, 21 -> 8; 16 -> 3"},
  {1040, "MAT_BERGSTROM_BOYCE",         "2 -> 4; 3, 9, 17-19, 23, 25, 28 -> 5; 14 -> 12; 21 -> 3"},
  {1041, "MAT_ZA",                      "2 -> 4; 3, 9, 12, 14-15 -> 5; 10 -> 14; 11 -> 2; 21 -> 12"},
  // MAT_HOEK_BROWN: with the confining stress at which dilation ends.
  {1042, "MAT_HOEK_BROWN",              "2 -> 4; 3, 9, 14 -> 5"},
  // MAT_HYBRIX: the glue stiffness (a stress per unit strain).
  {1043, "MAT_HYBRIX",                  "2 -> 4; 3, 9 -> 5"},
  {1044, "MAT_FABRIC",                  "2 -> 4; 3, 9, 14-15, 29 -> 5; 25 -> 11; 28 -> 12"},
  {1045, "MAT_VISCOUS_FOAM",            "2 -> 4; 3, 13, 16-17 -> 5; 12 -> 3"},
  {1046, "MAT_LEE_TARVER",              "2 -> 4; 3, 9-10, 12-13, 17-18, 22-23 -> 5; 31, 38-39 -> 12; 40 -> 2; 41-43 -> 18"},
  // MAT_GLASS: the viscosity, the filter time, the critical stress and stress
  // intensity, the time to failure.
  {1047, "MAT_GLASS",                   "2 -> 4; 3, 11 -> 5; 9 -> 11; 10, 13 -> 3; 12 -> 14"},
  // MAT_MCC: field 3 is Poisson's ratio; the smallest bulk modulus and the
  // initial preconsolidation pressure.
  {1049, "MAT_MCC",                     "2 -> 4; 13-14 -> 5"},
  // MAT_HSS: with the softening's reference length and stress, the spring
  // stiffness of the series viscous element and the reference strain rate of
  // the return; field 16 is per unit stress (kNoQuantityFields).
  {1050, "MAT_HSS",                     "2 -> 4; 3, 9-10, 23-24 -> 5; 12 -> 11; 13 -> 3; 17, 26 -> 12; 21 -> 8; 22 -> 2"},
  {1051, "MAT_CONCRETE_2018",           "2 -> 4; 3, 9-12, 15-17 -> 5; 21 -> 11; 22 -> 3; 25 -> 14; 26 -> 12"},
  {1053, "MAT_MMC",                     "2 -> 4; 3, 9-12, 17 -> 5; 21 -> 12; 23 -> 11; 24 -> 3"},
  {1054, "MAT_HOT_FORMING_LEGACY",      "2 -> 4; 3, 9, 12, 14-15 -> 5; 10 -> 14; 11 -> 2; 21 -> 12"},
  // MAT_MMC_OST: the strengths, transition pressure and caps, the equation-of-
  // state coefficients, the reference rate, the viscosity and filter time.
  {1055, "MAT_MMC_OST",                 "2 -> 4; 3, 9-12, 14, 17-19 -> 5; 24 -> 12; 26 -> 11; 27 -> 3"},
  // MAT_MHJC: G, the compressive and tensile strengths, the reference rate,
  // the crushing and locking pressures, K1..K3 (B and S_max are normalised).
  {1059, "MAT_MHJC",                    "2 -> 4; 3, 13-14, 20, 22, 25-27 -> 5; 15 -> 12"},
  {1060, "MAT_CONCRETE_2021",           "2 -> 4; 3, 9-12, 15-16, 21, 23-24 -> 5; 29-30 -> 13"},
  {1061, "MAT_MM_CONCRETE",             "2 -> 4; 3, 9-10, 12-13, 30-32 -> 5; 34 -> 13; 35 -> 2"},
  {1062, "MAT_YEOH",                    "2 -> 4; 3, 9-11, 13, 15 -> 5; 17, 19, 21, 23 -> 11; 18, 20, 22, 24 -> 3"},
  {1063, "MAT_BB",                      "2 -> 4; 3, 9, 12, 17-18, 22, 25 -> 5"},
  // MAT_TOLVA, MAT_FUNCTION_HYPER: the functions' values are theirs.
  {1064, "MAT_TOLVA",                   "2 -> 4; 3 -> 5"},
  {1065, "MAT_FUNCTION_HYPER",          "2 -> 4"},
  // MAT_BATTERY: the trigger temperature, the heat and gas energy released
  // per unit volume, the gas mass per unit volume, the release time.
  {1066, "MAT_BATTERY",                 "2 -> 4; 3, 12-13 -> 5; 10 -> 8; 14 -> 4; 15 -> 3"},
  // MAT_FABRIC_ISOTROPIC: the viscosity and the relaxation time.
  {1067, "MAT_FABRIC_ISOTROPIC",        "2 -> 4; 3 -> 5; 17 -> 11; 18 -> 3"},
  // MAT_EXPLOSIVE_INITIATION: G, K, the yield stress A and hardening B, the
  // burn energy per unit volume, the burn pressures and times, the reference
  // length.
  {1068, "MAT_EXPLOSIVE_INITIATION",    "2 -> 4; 3, 9, 11-12, 15, 18, 22 -> 5; 19, 23 -> 3; 25 -> 2"},
  // Family members.
  {2001, "COMPONENT_BOX",               "10-15 -> 2"},
  {2002, "COMPONENT_SPHERE",            "10-14 -> 2"},
  // COMPONENT_BOLT: with the washer's outer and inner diameters.
  {2003, "COMPONENT_BOLT",              "10-15 -> 2"},
  {2004, "COMPONENT_PIPE",              "10-19 -> 2"},
  {2005, "COMPONENT_CYLINDER",          "10-17 -> 2"},
  // COMPONENT_BOX_IRREGULAR: the eight corners and the x, y, z of the mid-edge records.
  {2006, "COMPONENT_BOX_IRREGULAR",     "10-15, 18-23, 26-31, 34-39, 43-45, 47-49, 51-53, 55-57, 59-61, 63-65, 67-69, 71-73, 75-77, 79-81, 83-85, 87-89 -> 2"},
  // COMPONENT_SPHERE_PREPACKED: the radius of every sphere, the margin of
  // the inside test and the second radius (field 10 is a geometry ID).
  {2007, "COMPONENT_SPHERE_PREPACKED",  "11-12, 14 -> 2"},
  {3001, "GEOMETRY_BOX",                "10-15 -> 2"},
  // GEOMETRY_SPHERE: the centre and both radii; GEOMETRY_CYLINDER: the axis
  // and the four radii.
  {3002, "GEOMETRY_SPHERE",             "10-14 -> 2"},
  {3003, "GEOMETRY_CYLINDER",           "10-19 -> 2"},
  {3004, "GEOMETRY_EFP",                "10-18 -> 2"},
  {3007, "GEOMETRY_SPECIMEN",           "10-17 -> 2"},
  {3008, "GEOMETRY_SEED_COORDINATE",    "10-12 -> 2"},
  // GEOMETRY_PLANE: the point and the tolerance (not the normal).
  {3009, "GEOMETRY_PLANE",              "10-12, 16 -> 2"},
  {4001, "COORDINATE_SYSTEM_FIXED",     "2-4 -> 2"},
  {4003, "COORDINATE_SYSTEM_CYLINDRICAL", "2-4 -> 2"},
  // COORDINATE_SYSTEM_POINT: the origin and its two points; COORDINATE_SYSTEM
  // (the system that follows the material): its origin.
  {4004, "COORDINATE_SYSTEM_POINT",     "2-4, 9-14 -> 2"},
  {4006, "COORDINATE_SYSTEM",           "2-4 -> 2"},
  {6001, "PROP_DAMAGE_JC",              "12 -> 12; 13-14 -> 8"},
  {6002, "PROP_DAMAGE_CL",              "7, 9 -> 5; 8 -> 13; 10 -> 3"},
  {6003, "PROP_DAMAGE_ZEK_ISO",         "9 -> 5"},
  // PROP_DAMAGE_ZEK_GENERAL: Bzek (times the plastic strain, beside the
  // stresses it is added to) and Wzek.
  {6004, "PROP_DAMAGE_ZEK_GENERAL",     "8, 10 -> 5"},
  {6006, "PROP_DAMAGE_ZEK",             "7 -> 5"},
  // PROP_DAMAGE_MTSB: a1 multiplies the strain rate; bn and b1 are per
  // stress (see kNoQuantityFields).
  {6007, "PROP_DAMAGE_MTSB",            "9 -> 3"},
  {6008, "PROP_DAMAGE_BRITTLE",         "7 -> 5; 8 -> 14; 9 -> 3"},
  {6009, "PROP_DAMAGE_CL_ANISOTROPIC",  "7-9 -> 5"},
  {6010, "PROP_DAMAGE_CL_0_45_90",      "7-9 -> 5"},
  // PROP_DAMAGE_ADIABATIC_SHEAR_BAND: the decay time h4.
  {6011, "PROP_DAMAGE_ADIABATIC_SHEAR_BAND", "11 -> 3"},
  {6012, "PROP_DAMAGE_HC",              "11-12 -> 8; 13 -> 5; 14 -> 3"},
  // The regularised models compare the element's size along the principal
  // direction with ratio0: a length (of the J-C and extended C-L forms too;
  // the 0/45/90 form does not read it).
  {6014, "PROP_DAMAGE_CL_REGULARIZE",   "7 -> 5; 8 -> 2"},
  {6016, "PROP_DAMAGE_JC_REGULARIZE",   "12 -> 12; 13-14 -> 8; 16 -> 2"},
  {6017, "PROP_DAMAGE_CL_0_45_90_REGULARIZE", "7-9 -> 5"},
  {6018, "PROP_DAMAGE_CL_EXTENDED",     "7 -> 5"},
  {6019, "PROP_DAMAGE_CL_EXTENDED_REGULARIZE", "7 -> 5; 10 -> 2"},
  // Sub-domain commands: R1..R22 are fields 7..28 (the material name is
  // field 5, the geometry field 6).
  {7001, "PARTICLE_AIR",                "12 -> 3; 13 -> 4; 14 -> 5; 17 -> 1"},
  {7002, "PARTICLE_HE",                 "12, 21 -> 3; 13 -> 4; 14, 18 -> 5; 17 -> 7; 22 -> 1"},
  {7003, "PARTICLE_SOIL",               "12 -> 3; 13 -> 4; 14 -> 5"},
  {7004, "PARTICLE_SPH",                "12 -> 3"},
  {8001, "MERGE_FAILURE_COHESIVE",      "2-3 -> 5; 4-5 -> 13; 6 -> 2"},
  {8002, "MERGE_FAILURE_FORCE",         "2-3 -> 10; 6 -> 3"},
  {8004, "MERGE_FAILURE_BOLT",          "2-3 -> 10"},
  {9001, "EOS_GRUNEISEN",               "4 -> 2; 5 -> 5"},
  // EOS_JWL: A, B and the detonation energy per unit volume.
  {9004, "EOS_JWL",                     "2-3, 7 -> 5"},
};

// Fields where a negative value is minus the ID of a curve or function: such
// a value is an ID and is read as written.
struct CurveWhenNegative {
  int32_t unit_table_id, field;
};
constexpr CurveWhenNegative kCurveWhenNegative[] = {
  {7001, 12}, {7002, 12}, {7002, 17}, {7003, 12}, {7004, 12},
};

bool names_curve(int32_t unit_table_id, int32_t field, double value) {
  if (!(value < 0.0)) return false;
  for (const CurveWhenNegative& c : kCurveWhenNegative)
    if (c.unit_table_id == unit_table_id && c.field == field) return true;
  return false;
}

// Fields that the forms of one keyword id (chosen by the keyword name) read
// as different quantities: the form's quantity replaces the row's.
struct FormFieldUnit {
  int32_t keyword_id, sub_id, field, quantity;
};
constexpr FormFieldUnit kFormFieldUnits[] = {
  {175, 0, 21, 2},  // VULNERABLE_AREA_ASSESSMENT: the trajectory grid size
  {175, 1, 9, 2},   // VAA: the trajectory grid size
  {175, 1, 21, 4},  // VAA: the reference density
};

// Fields of rows whose physical value no quantity code describes: a
// conversion block leaves them as written and says so once per command kind
// when one of them is not 0.
struct NoQuantityField {
  int32_t unit_table_id, field;
};
constexpr NoQuantityField kNoQuantityFields[] = {
  {1030, 18},  // MAT_TISSUE_DISPERSED (A/H0): k1, a stress, or the helical ratio a
  {1039, 11},  // MAT_POWDER_BURN e0: chemical energy per unit mass
  {1050, 16},  // MAT_HSS: coefficient of the squared tensile pressure
  {6007, 8},   // PROP_DAMAGE_MTSB bn: failure strain per unit pressure
  {6007, 10},  // PROP_DAMAGE_MTSB b1: time per unit pressure
};

// Family members without a row whose real fields are all plain numbers
// (strains, exponents, shares): read in a conversion block as written.
constexpr int32_t kPlainNumberMembers[] = {
  6005,  // PROP_DAMAGE_STRAIN: failure strains
  6013,  // PROP_DAMAGE_XW: strains and exponents of the fracture locus
  6015,  // PROP_DAMAGE_GOLDTHORPE: S and A scale strains
};

bool has_no_quantity(int32_t unit_table_id, int32_t field) {
  for (const NoQuantityField& f : kNoQuantityFields)
    if (f.unit_table_id == unit_table_id && f.field == field) return true;
  return false;
}

// Ordinary keywords without a row whose real fields are plain numbers
// (scale factors of curves): read in a conversion block as written.
constexpr int32_t kPlainNumberKeywords[] = {
  52,   // LOAD_GRAVITY: the scale factor of its acceleration curve
  192,  // DEFINE_ELEMENT_SET: its one real field is not used
};

// History variables of material types (ip_his_unit, by material type), for
// state files written in another unit system.
constexpr FieldUnitRow kHistoryUnits[] = {
  {1,  "MAT_ELASTIC",       "1-6 -> 12; 7 -> 8"},
  {2,  "MAT_JC",            "2 -> 12; 3 -> 8; 6-7 -> 5"},
  {3,  "MAT_METAL",         "2 -> 8; 5-12, 14-15 -> 5; 17 -> 12"},
  {4,  "MAT_RIGID",         "1 -> 8"},
  {5,  "",                  "8-14 -> 5; 17 -> 8"},
  {9,  "MAT_ORTHOTROPIC",   "1-6 -> 12"},
  {20, "MAT_JH_CERAMIC",    "2-3 -> 5"},
  {22, "MAT_FOAM",          "1-6 -> 5"},
  {24, "MAT_CREEP",         "3 -> 5; 4 -> 8"},
  {33, "MAT_FORMING_R",     "2, 14-19 -> 5"},
  {34, "MAT_CONCRETE_2017", "7 -> 12; 11 -> 5; 12 -> 2"},
};

// Words a card may hold in place of a unit-system or quantity code.
struct UnitWord {
  std::string_view word;
  int32_t code;
};
constexpr UnitWord kUnitWords[] = {
  {"SI", 1}, {"MMTONS", 2}, {"CMGUS", 3}, {"IPS", 4}, {"MMKGMS", 5}, {"CMGS", 6}, {"MMGMS", 7},
  {"MMMGMS", 8}, {"MM/TON/S", 2}, {"CM/G/US", 3}, {"MM/KG/MS", 5}, {"CM/G/S", 6},
  {"MM/G/MS", 7}, {"MM/MG/MS", 8},
  {"MASS", 1}, {"COORD", 2}, {"LENGTH", 2}, {"DISPLACEMENT", 2}, {"DISP", 2}, {"TIME", 3},
  {"DENSITY", 4}, {"STRESS", 5}, {"PRESSURE", 5}, {"ESPEC", 5}, {"ENERGY", 6},
  {"VELOCITY", 7}, {"VELO", 7}, {"TEMPERATURE", 8}, {"TEMP", 8}, {"ACCELERATION", 9},
  {"ACC", 9}, {"FORCE", 10}, {"VISCOSITY", 11}, {"SRATE", 12}, {"RATE", 12},
  {"ROTATION", 13}, {"VOLUME", 16}, {"HCAP", 18}, {"HCOND", 19}, {"STRAIN", 28},
  {"NONEEXP", 28}, {"NONE", 28}, {"TORQUE", 30}, {"MOMENTUM", 42}, {"MOMENT", 30},
  {"ANGLEDEG", 36}, {"ANGLERAD", 37}, {"CSTIFF", 38}, {"SSTIFF", 39}, {"SPINRAD", 40},
  {"SPINDEG", 41}, {"IMPULSE", 42}, {"IMPINT", 43}, {"SDSTIFF", 44}, {"TSTIFF", 45},
  {"AREA", 46}, {"POWER", 47},
};
// clang-format on

// ---- Reading a row's field list ----------------------------------------------------

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr void skip_blanks(std::string_view t, size_t& pos) {
  while (pos < t.size() && t[pos] == ' ') ++pos;
}
constexpr int32_t read_number(std::string_view t, size_t& pos) {
  skip_blanks(t, pos);
  if (pos >= t.size() || !is_digit(t[pos])) return -1;
  int32_t v = 0;
  while (pos < t.size() && is_digit(t[pos])) v = v * 10 + (t[pos++] - '0');
  return v;
}

// Calls visit(field, quantity) for every field the list names; false when
// the list is malformed.
template <class Visit>
constexpr bool visit_fields(std::string_view text, Visit&& visit) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t arrow = text.find("->", pos);
    if (arrow == std::string_view::npos) return false;
    size_t q_pos = arrow + 2;
    const int32_t quantity = read_number(text, q_pos);
    if (quantity < 1 || quantity > kQuantityCount) return false;
    const std::string_view list = text.substr(pos, arrow - pos);
    size_t p = 0;
    while (true) {
      const int32_t first = read_number(list, p);
      if (first < 1) return false;
      int32_t last = first;
      skip_blanks(list, p);
      if (p < list.size() && list[p] == '-') {
        ++p;
        last = read_number(list, p);
        if (last < first) return false;
      }
      for (int32_t f = first; f <= last; ++f) visit(f, quantity);
      skip_blanks(list, p);
      if (p >= list.size()) break;
      if (list[p] != ',') return false;
      ++p;
    }
    skip_blanks(text, q_pos);
    if (q_pos < text.size() && text[q_pos] != ';') return false;
    pos = q_pos < text.size() ? q_pos + 1 : q_pos;
  }
  return true;
}

template <size_t N>
constexpr bool rows_are_well_formed(const FieldUnitRow (&rows)[N], int32_t max_field) {
  for (const FieldUnitRow& row : rows) {
    bool in_range = true;
    if (!visit_fields(row.fields, [&](int32_t f, int32_t) { in_range &= f <= max_field; }))
      return false;
    if (!in_range) return false;
  }
  return true;
}
static_assert(rows_are_well_formed(kFieldUnits, 100), "malformed field unit row");
static_assert(rows_are_well_formed(kHistoryUnits, 100), "malformed history unit row");

// ---- The arrays -----------------------------------------------------------------------

// One field unit array: the unit-table ids it serves, its size and row length.
struct UnitTable {
  int32_t first_id, last_id, row_base;
  slot::I array;
  int32_t size, per_row;
};
// clang-format off
const UnitTable kTables[] = {
  {1,    999,  0,    slot::ip_key_unit,   200000, 100},
  {1001, 1999, 1000, slot::ip_mat_unit,   20000,  200},
  {2001, 2999, 2000, slot::ip_comp_unit,  10000,  100},
  {3001, 3999, 3000, slot::ip_geo_unit,   5000,   100},
  {4001, 4999, 4000, slot::ip_csys_unit,  1000,   100},
  {5001, 5999, 5000, slot::ip_idir_unit,  1000,   100},
  {6001, 6999, 6000, slot::ip_dmg_unit,   10000,  100},
  {7001, 7999, 7000, slot::ip_dp_unit,    1000,   100},
  {8001, 8999, 8000, slot::ip_merge_unit, 10000,  100},
  {9001, 9999, 9000, slot::ip_eos_unit,   10000,  100},
};
// clang-format on
const UnitTable kHistoryTable = {1, 999, 0, slot::ip_his_unit, 10000, 100};

const UnitTable* table_of(int32_t unit_table_id) {
  for (const UnitTable& t : kTables)
    if (unit_table_id >= t.first_id && unit_table_id <= t.last_id) return &t;
  return nullptr;
}

// Position (1-based) of an entry in its array; 0 when outside the table.
int64_t entry_position(const UnitTable& t, int32_t id, int32_t entry) {
  const int64_t row = id - t.row_base;
  if (row < 1 || entry < 1 || entry > t.per_row) return 0;
  const int64_t position = (row - 1) * t.per_row + entry;
  if (position > t.size || position > db_capacity(kPoolI, t.array)) return 0;
  return position;
}

// Writes the rows whose ids fall in t's range into its array.
template <size_t N>
void fill(std::span<int32_t> array, const UnitTable& t, const FieldUnitRow (&rows)[N]) {
  for (const FieldUnitRow& row : rows) {
    if (row.unit_table_id < t.first_id || row.unit_table_id > t.last_id) continue;
    const int64_t base = static_cast<int64_t>(row.unit_table_id - t.row_base - 1) * t.per_row;
    visit_fields(row.fields, [&](int32_t f, int32_t q) {
      const int64_t i = base + f - 1;
      if (i >= 0 && static_cast<size_t>(i) < array.size()) array[static_cast<size_t>(i)] = q;
    });
  }
}

// Unit-table ids already warned about (converted in a block without a row).
std::vector<bool>& warned_ids() {
  static std::vector<bool> warned(10000, false);
  return warned;
}

// ---- Word replacement -------------------------------------------------------------

bool separator(char c) {
  return c == ' ' || c == ',';
}

int32_t unit_word_code(std::string_view token) {
  for (const UnitWord& w : kUnitWords)
    if (w.word == token) return w.code;
  return 0;
}

// Replaces whole tokens starting in columns 1..last_start that are unit
// words, skipping tokens that touch a protected column.
void replace_tokens(std::span<char> line, size_t n, std::span<const int32_t> protect,
                    size_t last_start) {
  size_t i = 0;
  while (i < n) {
    if (separator(line[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && !separator(line[end])) ++end;
    bool kept = i >= last_start;
    for (size_t c = i; c < end && !kept; ++c) kept = c < protect.size() && protect[c] == 1;
    const int32_t code = kept ? 0 : unit_word_code(std::string_view(line.data() + i, end - i));
    if (code != 0) {
      char text[16];
      const int size = std::snprintf(text, sizeof text, " %d", code);
      std::fill(line.begin() + static_cast<std::ptrdiff_t>(i),
                line.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      std::copy_n(text, std::min(static_cast<size_t>(size), end - i), line.data() + i);
    }
    i = end;
  }
}

}  // namespace

void set_units_(std::span<int32_t> key_unit, std::span<int32_t> mat_unit,
                std::span<int32_t> eos_unit, std::span<int32_t> comp_unit,
                std::span<int32_t> geo_unit, std::span<int32_t> csys_unit,
                std::span<int32_t> dmg_unit, std::span<int32_t> his_unit,
                std::span<int32_t> merge_unit, std::span<int32_t> dp_unit) {
  const std::span<int32_t> arrays[] = {key_unit, mat_unit, comp_unit, geo_unit,   csys_unit,
                                       {},       dmg_unit, dp_unit,   merge_unit, eos_unit};
  for (size_t k = 0; k < std::size(kTables); ++k) fill(arrays[k], kTables[k], kFieldUnits);
  fill(his_unit, kHistoryTable, kHistoryUnits);
}

void create_field_unit_tables_() {
  auto prepare = [](const UnitTable& t) {
    const int64_t have = db_capacity(kPoolI, t.array);
    if (have < t.size) db_expand(t.array, t.size - have);
  };
  for (const UnitTable& t : kTables) prepare(t);
  prepare(kHistoryTable);
  // Views are taken after every growth of the pool.
  auto zeroed = [](const UnitTable& t) {
    std::span<int32_t> a = db_view(t.array).span().first(static_cast<size_t>(t.size));
    std::fill(a.begin(), a.end(), 0);
    return a;
  };
  std::span<int32_t> a[std::size(kTables)];
  for (size_t k = 0; k < std::size(kTables); ++k) a[k] = zeroed(kTables[k]);
  set_units_(a[0], a[1], a[9], a[2], a[3], a[4], a[6], zeroed(kHistoryTable), a[8], a[7]);
  std::fill(warned_ids().begin(), warned_ids().end(), false);
}

int32_t field_quantity_(int32_t unit_table_id, int32_t field) {
  const UnitTable* t = table_of(unit_table_id);
  if (t == nullptr) return 0;
  const int64_t position = entry_position(*t, unit_table_id, field);
  return position == 0 ? 0 : db_at(t->array, position);
}

int32_t field_table_quantity_(int32_t unit_table_id, int32_t field) {
  int32_t quantity = 0;
  for (const FieldUnitRow& row : kFieldUnits) {
    if (row.unit_table_id != unit_table_id) continue;
    visit_fields(row.fields, [&](int32_t f, int32_t q) {
      if (f == field) quantity = q;
    });
  }
  return quantity;
}

bool field_unit_row_known_(int32_t unit_table_id) {
  const UnitTable* t = table_of(unit_table_id);
  if (t == nullptr) return false;
  for (int32_t f = 1; f <= t->per_row; ++f) {
    const int64_t position = entry_position(*t, unit_table_id, f);
    if (position != 0 && db_at(t->array, position) != 0) return true;
  }
  return false;
}

bool field_unit_unknown_(int32_t unit_table_id) {
  // CURVE names the quantities of its axes in its own cards.
  if (unit_table_id < 1 || unit_table_id > 999 || unit_table_id == kKeywordCurve) return false;
  if (std::find(std::begin(kPlainNumberKeywords), std::end(kPlainNumberKeywords), unit_table_id) !=
      std::end(kPlainNumberKeywords))
    return false;
  return !field_unit_row_known_(unit_table_id);
}

int32_t history_quantity_(int32_t material_type, int32_t k) {
  const int64_t position = entry_position(kHistoryTable, material_type, k);
  return position == 0 ? 0 : db_at(kHistoryTable.array, position);
}

void convert_unit_system_(int32_t unit_table_id, int32_t field, int32_t from_system,
                          double& value) {
  const int32_t quantity = field_quantity_(unit_table_id, field);
  if (quantity != 0 && names_curve(unit_table_id, field, value)) return;
  if (quantity != 0) {
    value = convert_between_unit_systems_(value, quantity, from_system);
    return;
  }
  // A family member without a row in its unit table (a material type the
  // tables do not describe), or a value no quantity code describes, cannot be
  // converted: say so once per command kind.
  const int32_t model = ig(kModelUnitSystem) >= 1 ? ig(kModelUnitSystem) : kUnitSystemSi;
  const bool family = unit_table_id > 1000 && unit_table_id < 10000;
  if (!family || from_system == 0 || from_system == model) return;
  if (std::find(std::begin(kPlainNumberMembers), std::end(kPlainNumberMembers), unit_table_id) !=
      std::end(kPlainNumberMembers))
    return;
  std::vector<bool>::reference warned = warned_ids()[static_cast<size_t>(unit_table_id)];
  if (warned) return;
  if (field_unit_row_known_(unit_table_id) &&
      !(value != 0.0 && has_no_quantity(unit_table_id, field)))
    return;
  warned = true;
  warning0_(unit_table_id, -1, -1, -1, kMsgUnitConversionNeedsDataType);
}

bool form_field_quantity_(int32_t keyword_id, int32_t sub_id, int32_t field,
                          int32_t& quantity) {
  for (const FormFieldUnit& f : kFormFieldUnits)
    if (f.keyword_id == keyword_id && f.sub_id == sub_id && f.field == field) {
      quantity = f.quantity;
      return true;
    }
  return false;
}

void replace_units_with_integer_(std::span<char> line, std::span<const int32_t> protect,
                                 int32_t length) {
  const size_t n = std::min(line.size(), static_cast<size_t>(std::max(length, 0)));
  replace_tokens(line, n, protect, kShortLineWidth);
}

void replace_units_with_integer2_(std::span<char> line, int32_t length) {
  const size_t n = std::min(line.size(), static_cast<size_t>(std::max(length, 0)));
  std::array<char, kLineWidth> copy;
  copy.fill(' ');
  std::copy_n(line.data(), std::min<size_t>(n, kLineWidth), copy.data());
  convert_from_lower_to_upper_case_(copy, kLineWidth, {});
  const std::string_view text(copy.data(), copy.size());
  if (text.find_first_of("#\"*=") != std::string_view::npos) return;
  replace_tokens(copy, copy.size(), {}, copy.size());
  std::copy_n(copy.data(), std::min<size_t>(n, kLineWidth), line.data());
}
