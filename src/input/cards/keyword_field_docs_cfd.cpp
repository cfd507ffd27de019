// Names and meanings of the fields of the Eulerian gas commands, for the
// keyword reference.
#include "keyword_field_docs.h"

namespace {

// clang-format off
constexpr FieldDoc kDocs[] = {
  // CFD_DOMAIN: one per deck.
  {199, 1, "id", "domain ID"},
  {199, 2, "type", "entity type of the structure the gas loads: 0 none, 6 part, 7 part set, 100 all parts"},
  {199, 3, "eid", "its ID"},
  {199, 4, "dx", "cell size (cubic cells; the box is divided into the nearest whole number of cells per axis)"},
  {199, 5, "air", "1 fills the domain with air at ambient state before the sub-domains"},
  {199, 6, "update", "interval in gas steps of the update of the cells the structure blocks; 0 never (1 is taken as 2)"},
  {199, 7, "xsmooth", "smoothing passes of the face pressure"},
  {199, 8, "fsi", "rebuild interval of the face buckets of the pressure search; 0 no buckets"},
  {199, 9, "thick", "thick structure treatment: 0 no, 1 yes, 2 mixed"},
  {199, 10, "x0", "one corner of the domain box"},
  {199, 11, "y0", ""},
  {199, 12, "z0", ""},
  {199, 13, "x1", "the opposite corner (the corners may be given in any order)"},
  {199, 14, "y1", ""},
  {199, 15, "z1", ""},
  {199, 16, "extra", "reserved: stored with the domain, not read by the gas step"},
  {199, 17, "bcx0", "boundary of the box face x = min: 0 open (ambient pressure outside), 1 closed (reflecting), 2 inflow"},
  {199, 18, "bcy0", "boundary of the face y = min, as bcx0"},
  {199, 19, "bcz0", "boundary of the face z = min"},
  {199, 20, "bcx1", "boundary of the face x = max"},
  {199, 21, "bcy1", "boundary of the face y = max"},
  {199, 22, "bcz1", "boundary of the face z = max"},
  {199, 23, "tdeact", "deactivation time of the gas solver; 0 never"},
  {199, 24, "ascii", "1 writes the gas map of the keyword-deck restart also as text"},
  {199, 25, "extra2", "reserved: stored with the domain, not read by the gas step"},

  // CFD_GAS (kind 1) and CFD_HE (kind 2): sub-domains filled in ID order,
  // a later one overwriting the cells of an earlier one.
  {200, 1, "id", "sub-domain ID"},
  {200, 2, "kind", "set by the reader: 1 for CFD_GAS, 2 for CFD_HE (leave blank)"},
  {200, 3, "name", "CFD_GAS: gas type, AIR or USER; CFD_HE: explosive type, USER or one of the built-in TNT, C4, PETN, ANFO, M46, HMX, COMPA, COMPB, OCTOL, LX-10-1, PBXN-9010, TETRYL, PBXN-110, MCX-6100, NSP-711, LX-14-0 (first ten characters compared)"},
  {200, 4, "geoid", "geometry that bounds the sub-domain"},
  {200, 5, "link", "part link flag (a geometry that is a part hands the gas or explosive to the part's eroded elements)"},
  {200, 6, "rho", "USER: density"},
  {200, 7, "v2", "USER gas: gamma; USER explosive: JWL A"},
  {200, 8, "v3", "USER gas: e0, internal energy per unit volume; USER explosive: JWL B"},
  {200, 9, "v4", "USER gas: cv; USER explosive: R1"},
  {200, 10, "v5", "USER gas: b, covolume; USER explosive: R2"},
  {200, 11, "v6", "USER explosive: omega (unused by a gas)"},
  {200, 12, "v7", "USER explosive: e0, detonation energy per unit volume (unused by a gas)"},
  {200, 13, "v8", "USER explosive: D, detonation velocity (unused by a gas)"},
  {200, 14, "ea", "USER explosive: ea (unused by a gas)"},
  {200, 15, "ta", "USER explosive: ta (unused by a gas)"},
  {200, 16, "unused", "not read"},
  {200, 17, "unused", "not read"},
  {200, 18, "unused", "not read"},
  {200, 19, "unused", "not read"},
  {200, 20, "unused", "not read"},
  {200, 21, "unused", "not read"},
  {200, 22, "A2", "CFD_HE card 5, the state eroded elements of a linked part release when the detonation's activation function is negative: JWL A"},
  {200, 23, "B2", "JWL B of that state"},
  {200, 24, "R12", "R1 of that state"},
  {200, 25, "R22", "R2 of that state"},
  {200, 26, "omega2", "omega of that state"},
  {200, 27, "e02", "detonation energy per unit volume of that state"},
  {200, 28, "D2", "detonation velocity of that state"},
  {200, 29, "unused", "not read"},

  // CFD_DETONATION
  {201, 1, "id", "detonation ID"},
  {201, 2, "xd", "detonation point (may be a function)"},
  {201, 3, "yd", ""},
  {201, 4, "zd", ""},
  {201, 5, "td", "start time (may be a function)"},
  {201, 6, "r", "radius of the lit region; 0 unlimited"},
  {201, 7, "path", "1 lights along paths through the explosive round blocked cells; 0 by straight distance over the detonation velocity (paths are used anyway when the explosives differ)"},
  {201, 8, "pid", "part the point is bound to (lit at run time when the part's elements turn into gas); 0 none"},
  {201, 9, "fid", "activation function ID; 0 none (with a pid its sign chooses the state the eroded elements release)"},

  // CFD_STATE (kind 1) and CFD_SOURCE (kind 2): spherical regions.
  {204, 1, "id", "region ID"},
  {204, 2, "kind", "set by the reader: 1 for CFD_STATE, 2 for CFD_SOURCE (leave blank)"},
  {204, 3, "xc", "centre of the sphere"},
  {204, 4, "yc", ""},
  {204, 5, "zc", ""},
  {204, 6, "r", "radius"},
  {204, 7, "cv", "cv of the region's gas"},
  {204, 8, "gamma", "gamma of the region's gas"},
  {204, 9, "lcid1", "curve of time: CFD_STATE density; CFD_SOURCE mass rate"},
  {204, 10, "lcid2", "curve of time: CFD_STATE pressure; CFD_SOURCE energy rate"},

  // CFD_REACTIVE_PARTICLE: burning particles that drift in the gas.
  {212, 1, "id", "command ID"},
  {212, 2, "tid", "table of the particles, one row each: x, y, z and, with six or more columns, vx, vy, vz"},
  {212, 3, "rho", "particle material density"},
  {212, 4, "r0", "initial particle radius"},
  {212, 5, "cd", "drag coefficient"},
  {212, 6, "unused", "stored, not used"},
  {212, 7, "gamma", "ratio of specific heats of the reaction gas"},
  {212, 8, "er", "reaction energy per unit particle mass; 0 or less: the particles only drift"},
  {212, 9, "unused", "not read"},
  {212, 10, "lcid1", "curve of the burn rate (radius per time) over time, required when er > 0; may be a function of vtang (relative speed), p and T of the particle's cell"},
  {212, 11, "lcid2", "ignition curve over time: a particle lights once its value is above 0; 0 none (burning from the start)"},

  // CFD_WIND_TUNNEL: one per deck, a flow along +x from the x = min face.
  {213, 1, "lcid1", "curve of the inflow speed over time (required); without lcid2 the faces x = min and x = max become inflow"},
  {213, 2, "lcid2", "curve of the inflow's internal energy per unit volume over time; 0 none (given, the faces become inflow at x = min, open at x = max, closed elsewhere)"},
};
// clang-format on

}  // namespace

// Hands out the gas commands' rows as a view, without copying them. The table is a constexpr array
// at namespace scope, so it exists for the whole run and the span may be kept after the call. The
// name kDocs is reused by the other field tables; the unnamed namespace keeps each one private to
// its source file, which leaves this function as the way to reach these rows from outside. It
// needs no set-up call, and repeated calls give the same view.
std::span<const FieldDoc> cfd_field_docs() {
  // The span takes its length from the array type, so a new row needs no count changed: now 25 +
  // 29 + 9 + 10 + 11 + 2 = 86 rows. A row is identified by its first two values, command number
  // and field number, not by its position: field numbers restart at 1 for each command, so {200,
  // 1} stands at index 25 and {201, 1} at index 54. Numbers 200 and 204 each serve two commands,
  // told apart by field 2; a text there has to cover both, as field 7 of 200 is gamma for a USER
  // gas but JWL A for a USER explosive.
  return kDocs;
}
