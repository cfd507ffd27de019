// Hand-built arrays for the tests of the contact force pass: one point
// triangle (triangle 1, part 1, one contact point) facing up, and candidate
// triangles 2..5 (part 2) whose normals, flags and gap estimates a case sets;
// one command governing the part pair both ways. The pair routine is a
// stand-in that records every call and answers from a table, so a case
// checks which pairs the pass tries, in which order, and what it keeps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "contact/contact_pass_body.h"
#include "contact/contact_records.h"

namespace driver_test {

inline constexpr int32_t kTriangles = 5;
// Three nodes per triangle with none shared: triangle 2 has nodes 4, 5 and 6. What the pass adds
// to one triangle's nodes therefore cannot mix with another's.
inline constexpr int32_t kNodes = 15;
// One column for each possible partner, triangles 2 to 5, so a case can fill the row of point 1
// without repeating a triangle.
inline constexpr int32_t kCand = 4;

// Passed to the pass body as its environment. The answer tables are keyed by partner triangle or
// part, and a missing key gives a default, so a case fills in just the entries it cares about.
struct StandIn {
  std::vector<CsupPairCall> calls;
  std::map<int32_t, bool> contact;      // partner triangle -> reports contact
  std::map<int32_t, double> distance;   // partner triangle -> distance returned
  std::map<int32_t, int32_t> material;  // part -> material type
  std::vector<std::array<int32_t, 3>> faces;

  void face_nodes(int32_t f, int32_t* nodes) const {
    // Clears 16 entries before writing three corners, so the caller's buffer must hold at least
    // 16. Face numbers start at 1.
    std::fill_n(nodes, 16, 0);
    for (int c = 0; c < 3; ++c)
      nodes[c] = faces[static_cast<size_t>(f - 1)][static_cast<size_t>(c)];
  }
  int32_t part_mtype(int32_t part) const {
    const auto it = material.find(part);
    return it == material.end() ? 1 : it->second;
  }
  double part_density(int32_t) const { return 7800.0; }
  // The result encodes both arguments, so a wrong function or time shows up in the value: function
  // 7 at time 0.001 gives 7000.001.
  double function_value(int32_t f, double t) const { return 1000.0 * f + t; }
  double mscale_factor(int32_t) const { return 1.0; }
  // The call is recorded before any lookup, so pairs without contact are counted too. Distance
  // defaults to 0.5; the return value is the partner triangle on contact and 0 otherwise, whether
  // the table says false or has no entry.
  int32_t pair(const CsupPairCall& call, double& d) {
    calls.push_back(call);
    const auto dist = distance.find(call.tri_j);
    d = dist == distance.end() ? 0.5 : dist->second;
    const auto c = contact.find(call.tri_j);
    return c != contact.end() && c->second ? call.tri_j : 0;
  }
  // Keeps call order and repeats, so comparing it with a list also checks that no pair was tried
  // twice.
  std::vector<int32_t> partners() const {
    std::vector<int32_t> t;
    for (const CsupPairCall& c : calls) t.push_back(c.tri_j);
    return t;
  }
};

class DriverTest : public ::testing::Test {
 public:
  void SetUp() override {
    const int32_t nfaces = kTriangles, npoint = kTriangles, nparts = 2, ncontact = 1;
    // Each command takes 100 consecutive entries in both tables; rd and id index into them by
    // position.
    idat.assign(100 * ncontact, 0);
    rdat.assign(100 * ncontact, 0.0);
    rd(csup_rdat::kPenaltyStiffness) = 5.0;
    rd(csup_rdat::kDampingCoefficient) = 0.1;
    rd(csup_rdat::kFrictionCoefficient) = 0.3;
    rd(csup_rdat::kEdgeAngle) = 30.0;
    rd(csup_rdat::kDeactivationTime) = 1e20;
    rd(csup_rdat::kDisplacementSpread) = 0.01;
    id(csup_idat::kWearFunction1) = 7;
    id(csup_idat::kWearFunction2) = 8;
    id(csup_idat::kOneWayFlag) = 0;

    active.assign(kTriangles, 1);
    face.resize(kTriangles);
    conn.resize(3 * kTriangles);
    part.assign(kTriangles, 2);
    part[0] = 1;
    // One entry more than there are triangles: the values 1 to 6 are running starts, and the last
    // one closes the range of triangle 5.
    ptr_pene.resize(kTriangles + 1);
    element.assign(2 * kTriangles, 1);
    norm.assign(4 * kTriangles, 0.0f);
    h.assign(4 * kTriangles, 1.0f);
    dens.assign(kTriangles, 0.1f);
    wtri.assign(2 * kTriangles, 1.0f);
    tdisp.assign(kTriangles, 0.0f);
    dt.assign(2 * kTriangles, 0.0f);
    mark.assign(kTriangles, 0);
    for (int32_t t = 1; t <= kTriangles; ++t) {
      face[t - 1] = t;
      for (int c = 0; c < 3; ++c) conn[3 * (t - 1) + c] = 3 * (t - 1) + c + 1;
      ptr_pene[t - 1] = t;
      // Triangle 1 faces up and the others down, so by default each candidate directly opposes the
      // point triangle, with a normal product of -1.
      norm[4 * (t - 1) + 2] = t == 1 ? 1.0f : -1.0f;
      env.faces.push_back({conn[3 * (t - 1)], conn[3 * (t - 1) + 1], conn[3 * (t - 1) + 2]});
    }
    ptr_pene[kTriangles] = kTriangles + 1;

    // Stored column by column, with one entry per point in each column. Zero marks an empty
    // column, so a case starts with no candidates.
    coll.assign(kCand * npoint, 0);
    dist.assign(kCand * npoint, 0.0f);
    dmin.assign(2 * npoint, 0.0f);
    master.assign(npoint, 0);
    // Two edge numbers per point, counted from 1 into edge_sharp; with both left at zero the point
    // has no edge.
    p2e.assign(2 * npoint, 0);
    pene.assign(npoint, 0.0f);
    fvec.assign(3 * npoint, 0.0f);
    fdamp.assign(10 * npoint, 0.0f);
    offset.assign(npoint, 0.0f);

    face_ext.assign(nfaces, 1);
    face_area.assign(nfaces, 2.0);
    face_norm.assign(3 * nfaces, 0.0);
    mscale.assign(2 * nfaces, 0.0f);
    exclude.assign(nfaces, 0);

    npene.assign(5 * kNodes, 0.0f);
    ndisp.assign(4 * kNodes, 0.0f);
    pressure.assign(kNodes, 1.0f);
    friction.assign(kNodes, 1.0f);
    addmass.assign(ncontact * kNodes, 0.0f);
    node_mass.assign(kNodes, 2.0);
    edge_1.assign(6 * 2, 0);
    edge_sharp.assign(2, 0.0);
    // Entries 0 and 3, a part against itself, stay zero, so the single command covers just the two
    // mixed pairs.
    p2p.assign(nparts * nparts, 0);
    p2p[1] = 1;  // (part 2, part 1): same command the other way
    p2p[2] = 1;  // (part 1, part 2)
    pstiff.assign(nparts, 0.0f);

    a.ntri = kTriangles;
    a.npoint = npoint;
    a.nnodes = kNodes;
    a.nfaces = nfaces;
    a.nparts = nparts;
    a.ncontact = ncontact;
    a.ncand = kCand;
    a.columns = kCand;
    a.time = 1e-3;
    a.min_time_step = 0.0;
    a.added_mass_flag = &added_mass_flag;
  }

  // Binds the arrays (after a case has resized any of them).
  const CsupPassArrays& arrays() {
    // Resizing a vector can move its storage and leave these pointers dangling, so binding must
    // come after the last resize. The result refers to the member a, which later calls update in
    // place.
    a.idat = idat.data();
    a.rdat = rdat.data();
    a.active = active.data();
    a.face = face.data();
    a.conn = conn.data();
    a.part = part.data();
    a.ptr_pene = ptr_pene.data();
    a.element = element.data();
    a.norm = norm.data();
    // All three share one buffer, so a change to h shows in each of them.
    a.h1 = a.h2 = a.h3 = h.data();
    a.dens = dens.data();
    a.wtri = wtri.data();
    a.tdisp = tdisp.data();
    a.dt = dt.data();
    a.mark = mark.data();
    a.coll = coll.data();
    a.dist = dist.data();
    a.dmin = dmin.data();
    a.master = master.data();
    a.p2e = p2e.data();
    a.pene = pene.data();
    a.fvec = fvec.data();
    a.fdamp = fdamp.data();
    a.offset = offset.data();
    a.face_ext = face_ext.data();
    a.face_area = face_area.data();
    a.face_norm = face_norm.data();
    a.mscale = mscale.data();
    a.exclude = exclude.data();
    a.npene = npene.data();
    a.ndisp = ndisp.data();
    a.pressure = pressure.data();
    a.friction = friction.data();
    a.addmass = addmass.data();
    a.node_mass = node_mass.data();
    a.edge_1 = edge_1.data();
    a.edge_sharp = edge_sharp.data();
    a.p2p_cid = p2p.data();
    a.pstiff = pstiff.data();
    return a;
  }
  // Rebinds on each call, but calls recorded in env pile up over repeated runs unless the case
  // clears them.
  void run() { csup_pass_body_(arrays(), env); }

  // Positions count from 1, so rd(p) is entry p - 1. SetUp makes room for one command; k = 2
  // starts at entry 100 and needs larger tables first.
  double& rd(int position, int32_t k = 1) { return rdat[100 * (k - 1) + position - 1]; }
  int32_t& id(int position, int32_t k = 1) { return idat[100 * (k - 1) + position - 1]; }
  // Candidate column c of point 1.
  int32_t& candidate(int32_t c) { return coll[static_cast<size_t>((c - 1) * kTriangles)]; }
  // Uses the same index as candidate(c), so the two describe the same pair: column 2 of point 1 is
  // entry 5 in both arrays.
  float& gap(int32_t c) { return dist[static_cast<size_t>((c - 1) * kTriangles)]; }
  // Normal of triangle t.
  void normal(int32_t t, float x, float y, float z) {
    // The values are stored as given, without normalising, so the caller supplies a unit vector.
    // The fourth float of the triangle's entry is left alone.
    norm[4 * (t - 1)] = x;
    norm[4 * (t - 1) + 1] = y;
    norm[4 * (t - 1) + 2] = z;
  }
  // Point 1's state as the last cycle left it.
  void point_state(int32_t partner, float p, float o, float f) {
    // Device cases pass a column number here, except at the start time, when the value is still a
    // triangle number.
    master[0] = partner;
    pene[0] = p;
    offset[0] = o;
    fvec[0] = fvec[1] = fvec[2] = f;
  }

  StandIn env;
  // Holds raw pointers into the vectors below and owns none of them.
  CsupPassArrays a;
  int32_t added_mass_flag = 0;
  std::vector<int32_t> idat, active, face, conn, part, ptr_pene, element, mark, coll, master, p2e,
      face_ext, exclude, edge_1, p2p;
  std::vector<double> rdat, face_area, face_norm, node_mass, edge_sharp;
  std::vector<float> norm, h, dens, wtri, tdisp, dt, dist, dmin, pene, fvec, fdamp, offset, mscale,
      npene, ndisp, pressure, friction, addmass, pstiff;
};

}  // namespace driver_test
