// Names and meanings of the fields of the particle-domain and heat-transfer
// commands, for the keyword reference.
#include "keyword_field_docs.h"

namespace {

// clang-format off
// The sub-domain commands PARTICLE_AIR (7001), PARTICLE_HE (7002),
// PARTICLE_SOIL (7003) and PARTICLE_SPH (7004) share cards 1 and 2.
#define KESTROM_SUB_DOMAIN_HEAD(uid, material)                                                   \
  {uid, 1, "sdid", "sub-domain ID"},                                                             \
  {uid, 2, "share", "1 shares the overlapping points with sub-domains of lower ID (HE: also "     \
                    "the particles per site)"},                                                  \
  {uid, 5, "material", material},                                                                \
  {uid, 6, "geoid", "geometry that the sub-domain fills; 0 the whole domain box"},              \
  {uid, 12, "tdeact", "deactivation time; 0 gives 1e20 (may be a function)"}

// The rows of one command need not stand in field order. The shared head macro expands to fields
// 1, 2, 5, 6 and 12 in one go, and the command's own rows follow: for 7001 the head takes indices
// 23 to 27, so field 12 is at index 27 and field 7 after it at 28. The macro ends without a comma,
// so each use has to add its own. Its second argument must be one string literal; the commas
// inside the quotes do not split it into more arguments. Field numbers may also have gaps: 3 and 4
// have no row for the four sub-domain commands, nor has 2 for command 134.
constexpr FieldDoc kDocs[] = {
  // PARTICLE_DOMAIN
  {132, 1, "type", "entity type of the structure the particles load: 0 none, 6 part, 7 part set, 100 all parts (a deck with a particle domain gives its *UNIT_SYSTEM)"},
  {132, 2, "id", "its ID"},
  {132, 3, "npart", "requested number of particles of all sub-domains"},
  {132, 4, "friction", "friction coefficient of the particle-structure contact"},
  {132, 5, "stiffness", "penalty stiffness of the particle-structure contact; 0 gives the default"},
  {132, 6, "tsmooth", "temporal smoothing of the impulse on the structure"},
  {132, 7, "ssmooth", "1 or more smooths the impulse over the structure's faces"},
  {132, 8, "limit", "limit of the particle step; 0 gives 1e20"},
  {132, 9, "x0", "one corner of the domain box"},
  {132, 10, "y0", ""},
  {132, 11, "z0", ""},
  {132, 12, "x1", "the opposite corner"},
  {132, 13, "y1", ""},
  {132, 14, "z1", ""},
  {132, 15, "bcx0", "boundary of the box face x = x0: 0 open (particles leave), 1 closed (reflecting)"},
  {132, 16, "bcy0", "boundary of the face y = y0, as bcx0"},
  {132, 17, "bcz0", "boundary of the face z = z0"},
  {132, 18, "bcx1", "boundary of the face x = x1"},
  {132, 19, "bcy1", "boundary of the face y = y1"},
  {132, 20, "bcz1", "boundary of the face z = z1"},
  {132, 21, "rdist", "distance beyond the box at which particles are removed"},
  {132, 22, "ctype", "1 takes the particle-structure contact through the contact module"},
  {132, 23, "sphdens", "1 gives the SPH weights the mean density of all SPH sub-domain materials"},
  // PARTICLE_AIR
  KESTROM_SUB_DOMAIN_HEAD(7001, "gas: AIR, VOID (no mass) or USER (the values of card 3)"),
  {7001, 7, "elemloc", "1 places the particles at the element locations"},
  {7001, 8, "unused", ""}, {7001, 9, "unused", ""}, {7001, 10, "unused", ""}, {7001, 11, "unused", ""},
  {7001, 13, "rho", "USER: density"},
  {7001, 14, "e", "USER: internal energy per volume"},
  {7001, 15, "gamma", "USER: ratio of specific heats (above 1)"},
  {7001, 16, "covol", "USER: co-volume"},
  {7001, 17, "molar", "USER: molar mass; 0 gives 0.029 kg/mol"},
  {7001, 18, "oxygen", "USER: oxygen mass fraction"},
  {7001, 19, "unused", ""}, {7001, 20, "unused", ""},
  {7001, 21, "unused", ""}, {7001, 22, "unused", ""}, {7001, 23, "unused", ""}, {7001, 24, "unused", ""},
  {7001, 25, "unused", ""}, {7001, 26, "unused", ""}, {7001, 27, "unused", ""}, {7001, 28, "unused", ""},
  // PARTICLE_HE
  KESTROM_SUB_DOMAIN_HEAD(7002, "explosive: TNT, C4, M46, PETN, COMPA, COMPB, HMX, OCTOL, LX-10-1, PBXN-9010, TETRYL, ANFO, PBXN-110 or USER (the values of card 3)"),
  {7002, 7, "elemloc", "1 places the particles at the element locations"},
  {7002, 8, "unused", ""},
  {7002, 9, "det1", "first detonation input"},
  {7002, 10, "detlc", "curve of the detonation (burn time); the CPU particle step refuses it"},
  {7002, 11, "unused", ""},
  {7002, 13, "rho", "USER: density"},
  {7002, 14, "e", "USER: internal energy per volume"},
  {7002, 15, "gamma", "USER: ratio of specific heats (above 1)"},
  {7002, 16, "covol", "USER: co-volume"},
  {7002, 17, "vdet", "USER: detonation velocity (may be a function)"},
  {7002, 18, "ereact", "USER: reactant energy per volume"},
  {7002, 19, "oxygen", "USER: oxygen parameter"},
  {7002, 20, "rate", "USER: release rate; 0 gives 1"},
  {7002, 21, "threshold", "threshold parameter, a time"},
  {7002, 22, "molar", "USER: molar mass; 0 gives 0.029 kg/mol"},
  {7002, 23, "unused", ""}, {7002, 24, "unused", ""}, {7002, 25, "unused", ""}, {7002, 26, "unused", ""},
  {7002, 27, "unused", ""}, {7002, 28, "unused", ""},
  // PARTICLE_SOIL
  KESTROM_SUB_DOMAIN_HEAD(7003, "soil: a built-in soil name or USER (the values of card 3)"),
  {7003, 7, "elemloc", "1 places the particles at the element locations"},
  {7003, 8, "unused", ""}, {7003, 9, "unused", ""}, {7003, 10, "unused", ""},
  {7003, 11, "grainfile", "number N of a grain file; 0 none"},
  {7003, 13, "rho", "USER: grain density"},
  {7003, 14, "kc", "USER: grain contact stiffness (above 0)"},
  {7003, 15, "mu", "USER: grain contact friction (0 or more)"},
  {7003, 16, "damp", "USER: grain contact damping (0 or more)"},
  {7003, 17, "fill", "USER: fill fraction; 0 gives 0.6"},
  {7003, 18, "shearcap", "USER: shear cap; 0 gives 1"},
  {7003, 19, "unused", ""}, {7003, 20, "unused", ""},
  {7003, 21, "unused", ""}, {7003, 22, "unused", ""}, {7003, 23, "unused", ""}, {7003, 24, "unused", ""},
  {7003, 25, "unused", ""}, {7003, 26, "unused", ""}, {7003, 27, "unused", ""}, {7003, 28, "unused", ""},
  // PARTICLE_SPH
  KESTROM_SUB_DOMAIN_HEAD(7004, "SPH material: the material ID written as an integer"),
  {7004, 7, "form", "SPH formulation: 0 gives 1"},
  {7004, 8, "hfac", "smoothing-length factor; 0 gives 2.5"},
  {7004, 9, "unused", ""},
  {7004, 10, "rfac", "particle radius factor; 0 gives 1"},
  {7004, 11, "slide", "slide flag"},
  {7004, 13, "csid", "local coordinate system"},
  {7004, 14, "unused", ""}, {7004, 15, "unused", ""}, {7004, 16, "unused", ""}, {7004, 17, "unused", ""},
  {7004, 18, "unused", ""}, {7004, 19, "unused", ""}, {7004, 20, "unused", ""},
  {7004, 21, "unused", ""}, {7004, 22, "unused", ""}, {7004, 23, "unused", ""}, {7004, 24, "unused", ""},
  {7004, 25, "unused", ""}, {7004, 26, "unused", ""}, {7004, 27, "unused", ""}, {7004, 28, "unused", ""},
  // PARTICLE_DETONATION
  {134, 1, "pointid", "detonation point ID"},
  {134, 3, "xd", "detonation point (may be a function)"},
  {134, 4, "yd", ""},
  {134, 5, "zd", ""},
  {134, 6, "td", "detonation time (may be a function)"},
  {134, 7, "R", "the burn front of this point reaches no particle farther than R; 0 no limit"},
  {134, 8, "init", "1 seeds every particle within R of the point at the start"},
  {134, 9, "geoid", "geometry whose particles are all seeded at td; 0 the particles nearest the point"},
  {134, 10, "sdid", "only particles of this HE sub-domain take part; 0 all"},
  // BC_TEMPERATURE
  {79, 1, "type", "entity type: 6 part, 7 part set, 100 all parts, or elements and faces"},
  {79, 2, "id", "entity ID"},
  {79, 3, "lcid", "curve (or function) of the held temperature over time"},
  {79, 4, "sf", "scale factor of the curve; 0 gives 1"},
  {79, 5, "tstart", "the temperature is held from this time"},
  {79, 6, "tend", "up to this time; 0 gives 1e20"},
  // INITIAL_TEMPERATURE
  {81, 1, "type", "entity type: 0 node, 6 part, 7 part set, 100 all parts"},
  {81, 2, "id", "entity ID"},
  {81, 3, "lcid", "curve or function of the start temperature over position; 0 takes temp (not for nodes)"},
  {81, 4, "temp", "start temperature"},
  // LOAD_THERMAL_BODY: a heat source per unit volume
  {59, 1, "cid", "command ID"},
  {59, 2, "type", "entity type: 6 part, 7 part set, 100 all parts"},
  {59, 3, "id", "entity ID"},
  {59, 4, "fcn", "function of the heat per unit volume and time"},
  {59, 5, "sf", "scale factor of the function; 0 gives 1"},
  {59, 6, "tact", "activation time"},
  {59, 7, "tdeact", "deactivation time; 0 gives 1e20"},
  {59, 8, "power", "function of the total power over time, which the distribution is scaled to; 0 none"},
  // LOAD_THERMAL_SURFACE: a heat flux per unit area
  {33, 1, "cid", "command ID"},
  {33, 2, "type", "entity type of the faces: face set, part, part set, geometry, 100 all"},
  {33, 3, "id", "entity ID"},
  {33, 4, "fcn", "function of the heat flux per unit area"},
  {33, 5, "sf", "scale factor of the function; 0 gives 1"},
  {33, 6, "tstart", "start time"},
  {33, 7, "tend", "end time; 0 gives 1e20"},
  {33, 8, "internal", "1 also loads internal faces"},
  // LOAD_THERMAL_RADIATION
  {189, 1, "cid", "command ID"},
  {189, 2, "npairs", "largest number of coupled face pairs; 0 gives 1,000,000"},
  {189, 3, "type", "entity type whose exterior faces radiate"},
  {189, 4, "id", "entity ID"},
  {189, 5, "Tenv", "environment temperature"},
  {189, 6, "cutoff", "largest distance of two faces that see each other; 0 gives 1e20"},
  {189, 7, "dtpair", "interval of the face-pair search; 0 gives 1e20 (once)"},
  {189, 8, "unused", ""},
};
// clang-format on

#undef KESTROM_SUB_DOMAIN_HEAD

}  // namespace

// Gives the particle and heat rows as one view, the heat commands following directly on the
// particle ones. The commands are not sorted by number: the order is 132, 7001 to 7004, 134, 79,
// 81, 59, 33, 189, so a binary search by command number over this span would miss rows; a lookup
// has to compare both numbers of a row. The array is constexpr and has static storage, so the view
// stays valid after the return and can be asked for during the start-up of other source files
// without depending on initialisation order.
std::span<const FieldDoc> particle_heat_field_docs() {
  // The length follows from the array: 23 rows for the domain, 4 x 26 = 104 for the sub-domains (5
  // from the head macro and 21 written out in each), 9 for the detonation and 6 + 4 + 8 + 8 + 8 =
  // 34 for heat, 170 in all. The same field number means different things in the sub-domain
  // commands, so a text must not be moved from one to another by number alone: field 17 is the
  // molar mass in 7001, the detonation velocity in 7002 and the fill fraction in 7003. A change in
  // the head macro reaches all four.
  return kDocs;
}
