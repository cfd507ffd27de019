// Packing of the contact, polygon, particle and CFD parameter records: field
// layout, the source argument of every field, the penetration count, the
// per-polygon slot counts and the double arguments narrowed to float.
#include "gpu/module_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "gpu/cfd_particle_param.h"

namespace {

// One field of a record: where it is, how wide it is and whether it has the
// type the record is meant to carry there.
struct Field {
  // Filled from the member name by the stringizing `#member` in FIELD, so a failed expectation
  // prints which member moved.
  const char* name;
  // Byte offset the compiler gave the member, from offsetof. It is the measured value that
  // expectFlat compares with the offset it works out from the list.
  std::size_t offset;
  // Size of the type named in the list, not of the member itself. The two agree when typeMatches
  // holds, which is why expectFlat checks both the offset and the type.
  std::size_t size;
  std::size_t align;
  // True when the declared member type, with const, volatile and reference removed, is exactly the
  // listed type. A float where int32_t is listed has the same size and alignment, so the offsets
  // alone would not show the difference.
  bool typeMatches;
};

// clang-format off
#define FIELD(Record, member, Type)                                    \
  (Field{#member, offsetof(Record, member), sizeof(Type), alignof(Type), \
         std::is_same_v<std::remove_cvref_t<decltype(Record::member)>, Type>})
// clang-format on

std::size_t alignUp(std::size_t at, std::size_t align) {
  // Adding align - 1 before the truncating division rounds up to the next multiple. With align 8,
  // 28 gives 35 / 8 * 8 = 32, and 32 gives 39 / 8 * 8 = 32, so an aligned offset stays put. The
  // alignment must not be zero.
  return (at + align - 1) / align * align;
}

// The fields follow each other in the listed order with natural alignment
// only, and nothing else is in the record.
void expectFlat(std::size_t recordSize, std::initializer_list<Field> fields) {
  // First byte after the fields handled so far, before any padding for the next one.
  std::size_t end = 0;
  // Largest alignment seen so far. Starting at 1 keeps the final alignUp valid even for an empty
  // list.
  std::size_t widest = 1;
  // Counts from 1, as the field numbers in the other comments and messages of these tests do.
  int position = 1;
  for (const Field& field : fields) {
    // The padding before a field depends on that field's own alignment. In PolygonInitParam seven
    // int32_t end at byte 28, so with 8-byte pointers conn is expected at 32.
    const std::size_t expected = alignUp(end, field.align);
    EXPECT_EQ(field.offset, expected) << "field " << position << " " << field.name;
    EXPECT_TRUE(field.typeMatches) << "field " << position << " " << field.name;
    // Continues from the expected offset, not from the one the compiler reported, so the
    // expectations follow from the list alone and a displaced member cannot pull the later ones
    // along with it.
    end = expected + field.size;
    widest = std::max(widest, field.align);
    ++position;
  }
  // A struct is padded at its end to a multiple of its widest alignment. ParticlesPPCollisionParam
  // ends its last float at byte 444 with 8-byte pointers and doubles, so its size must be 448. A
  // further pointer or double at the end of a record would break this equality.
  EXPECT_EQ(recordSize, alignUp(end, widest));
}

// Distinct addresses for the array arguments: element k of each pool.
struct Arrays {
  // The pools have 64 elements because the tests use the argument number as the index, and the
  // highest address argument is number 48.
  int32_t ints[64] = {};
  float floats[64] = {};
  double doubles[64] = {};
  // Returns the address of element k, with k from 0 to 63. The tests compare these addresses and
  // do not look at the zeros behind them. Since each type has its own pool, an index may be used
  // in more than one of them.
  int32_t* i(int k) { return &ints[k]; }
  float* f(int k) { return &floats[k]; }
  double* d(int k) { return &doubles[k]; }
};

// Offsets are looked up by member name, so swapping two neighbours of the same type, such as
// gpuPart and face, fails here even though the size and the types stay the same. A change to a
// record's members has to be made in its list too, in the same position.
TEST(ModuleParamsLayout, RecordsAreFlatInFieldOrder) {
  using P = PolygonInitParam;
  expectFlat(
      sizeof(P),
      {FIELD(P, contactAlgorithm, int32_t), FIELD(P, numNodes, int32_t),
       FIELD(P, numFaces, int32_t), FIELD(P, numPolygons, int32_t),
       FIELD(P, numSetupCount, int32_t), FIELD(P, numPenetration, int32_t),
       FIELD(P, slotsPerPolygon, int32_t), FIELD(P, conn, int32_t*), FIELD(P, edge, int32_t*),
       FIELD(P, gpuPart, int32_t*), FIELD(P, face, int32_t*), FIELD(P, face1, int32_t*),
       FIELD(P, partMatId, int32_t*), FIELD(P, matType, int32_t*), FIELD(P, parloc, float*)});
  using C = ContactInitParam;
  // Differs from the polygon record in its last entries: ptrPene stands where partMatId was, and
  // xi is added at the end. Both records have seven integers and eight pointers, which is 96 bytes
  // with 8-byte pointers.
  expectFlat(
      sizeof(C),
      {FIELD(C, contactAlgorithm, int32_t), FIELD(C, numNodes, int32_t),
       FIELD(C, numFaces, int32_t), FIELD(C, numPolygons, int32_t),
       FIELD(C, numSetupCount, int32_t), FIELD(C, numPenetration, int32_t),
       FIELD(C, slotsPerPolygon, int32_t), FIELD(C, conn, int32_t*), FIELD(C, edge, int32_t*),
       FIELD(C, gpuPart, int32_t*), FIELD(C, face, int32_t*), FIELD(C, face1, int32_t*),
       FIELD(C, ptrPene, int32_t*), FIELD(C, parloc, float*), FIELD(C, xi, double*)});
  using S = PolygonSetupParam;
  expectFlat(sizeof(S),
             {FIELD(S, active, int32_t*), FIELD(S, element, int32_t*), FIELD(S, gpuPene, float*),
              FIELD(S, gpuCrv, float*), FIELD(S, coord, double*)});
  using Q = ContactPreParam;
  // The single int32_t between pointers leaves a gap: with 8-byte pointers contactUpdate sits at
  // 72 and setupInt at 80, not 76.
  expectFlat(sizeof(Q),
             {FIELD(Q, force, float*), FIELD(Q, gpuDist, float*), FIELD(Q, norm, float*),
              FIELD(Q, slide, float*), FIELD(Q, faceExt, int32_t*), FIELD(Q, coord, double*),
              FIELD(Q, prevCoord, double*), FIELD(Q, rdat, double*), FIELD(Q, setupReal, double*),
              FIELD(Q, contactUpdate, int32_t), FIELD(Q, setupInt, int32_t*),
              FIELD(Q, maxVelocity, double), FIELD(Q, dt, double)});
  using R = ContactParam;
  // Two 4-byte fields are each followed by an 8-byte one. With 8-byte pointers searchWindow is at
  // 80 and searchCount at 88, then contactUpdate is at 104 and dt at 112, for 128 bytes in all.
  expectFlat(sizeof(R),
             {FIELD(R, gpuColl, int32_t*), FIELD(R, gpuGauss, float*), FIELD(R, active, int32_t*),
              FIELD(R, conn, int32_t*), FIELD(R, gpuNactive, int32_t*), FIELD(R, coord, double*),
              FIELD(R, gpuCrv, float*), FIELD(R, gpuPene, float*), FIELD(R, norm, float*),
              FIELD(R, element, int32_t*), FIELD(R, searchWindow, float),
              FIELD(R, searchCount, int32_t*), FIELD(R, setupCount, int32_t*),
              FIELD(R, contactUpdate, int32_t), FIELD(R, dt, double), FIELD(R, time, double)});
  using I = ParticlesInitParam;
  // The eight integers and domainReal take 36 bytes, so smallReals starts at 40 with 8-byte
  // pointers. The lone domainCountSum causes a second gap of four bytes before ipart.
  expectFlat(sizeof(I), {FIELD(I, domainSetting, int32_t),
                         FIELD(I, numParticles, int32_t),
                         FIELD(I, domainLevel, int32_t),
                         FIELD(I, numCurves, int32_t),
                         FIELD(I, numPolygons, int32_t),
                         FIELD(I, numFaces, int32_t),
                         FIELD(I, numNodes, int32_t),
                         FIELD(I, numParts, int32_t),
                         FIELD(I, domainReal, float),
                         FIELD(I, smallReals, float*),
                         FIELD(I, boxReals, float*),
                         FIELD(I, smallInts, int32_t*),
                         FIELD(I, domainCountSum, int32_t),
                         FIELD(I, ipart, int32_t*),
                         FIELD(I, isph, int32_t*),
                         FIELD(I, matParm, double*),
                         FIELD(I, leak, int32_t*),
                         FIELD(I, coord, float*),
                         FIELD(I, xi, float*),
                         FIELD(I, pairReals, float*),
                         FIELD(I, cmatSoil, float*),
                         FIELD(I, cmatSph, float*),
                         FIELD(I, reactant, float*),
                         FIELD(I, oxygen, float*),
                         FIELD(I, relrate, float*),
                         FIELD(I, threshold, float*),
                         FIELD(I, pres, float*),
                         FIELD(I, stress, float*),
                         FIELD(I, hist, float*),
                         FIELD(I, curveInts, int32_t*),
                         FIELD(I, curveValues, double*)});
  using W = ParticlesPPCollisionParam;
  using Values13 = double* [13];
  using Vectors4 = double* [4];
  using Values5 = double* [5];
  // The array members are compared as whole types, length included, and each is aligned like a
  // single pointer. They therefore lie in the record just as 13, 4 and 5 separate pointers would.
  // Later, globalInt2 ends at byte 420 and stepValue follows at 424, because a double needs 8-byte
  // alignment here.
  expectFlat(sizeof(W), {FIELD(W, leak, int32_t*),       FIELD(W, coord, float*),
                         FIELD(W, velo, float*),         FIELD(W, work, float*),
                         FIELD(W, mass, float*),         FIELD(W, crad, float*),
                         FIELD(W, vthermal, float*),     FIELD(W, hist, float*),
                         FIELD(W, stress, float*),       FIELD(W, cfdSphVec, float*),
                         FIELD(W, dens, float*),         FIELD(W, pres, float*),
                         FIELD(W, dens0, float*),        FIELD(W, pres0, float*),
                         FIELD(W, eint, float*),         FIELD(W, reactant, float*),
                         FIELD(W, oxygen, float*),       FIELD(W, active, int32_t*),
                         FIELD(W, gpuNactive, int32_t*), FIELD(W, norm, float*),
                         FIELD(W, nodeCoord, double*),   FIELD(W, nodeWork, double*),
                         FIELD(W, nodeMass, double*),    FIELD(W, stepValues, Values13),
                         FIELD(W, rsph, float*),         FIELD(W, stepVectors, Vectors4),
                         FIELD(W, ascii, double*),       FIELD(W, moreValues, Values5),
                         FIELD(W, globalReals, double*), FIELD(W, dt, double),
                         FIELD(W, globalReal, double),   FIELD(W, time, double),
                         FIELD(W, stepCount, int32_t),   FIELD(W, globalInt1, int32_t),
                         FIELD(W, globalInt2, int32_t),  FIELD(W, stepValue, double),
                         FIELD(W, globalInt3, int32_t),  FIELD(W, setting1, float),
                         FIELD(W, setting2, float)});
  using N = CFDInitParam;
  expectFlat(sizeof(N), {FIELD(N, rdata, float*), FIELD(N, idata, int32_t*),
                         FIELD(N, block, int32_t*), FIELD(N, densg, float*), FIELD(N, pres, float*),
                         FIELD(N, enrg, float*), FIELD(N, prop, float*), FIELD(N, ohm, float*),
                         FIELD(N, eoff, float*), FIELD(N, tdet, float*), FIELD(N, eta, float*),
                         FIELD(N, velo, float*), FIELD(N, dbuf, float*), FIELD(N, ebuf, float*),
                         FIELD(N, leak, int32_t*), FIELD(N, pdomainCoord, float*),
                         FIELD(N, zero, int32_t), FIELD(N, numDomains, int32_t)});
  using G = CFDParam;
  // The two speed pointers come before stepLength, although the packer receives them after it; the
  // record order and the argument order differ at this point.
  expectFlat(sizeof(G),
             {FIELD(G, block, int32_t*), FIELD(G, ohm, float*), FIELD(G, eoff, float*),
              FIELD(G, tdet, float*), FIELD(G, densg, float*), FIELD(G, enrg, float*),
              FIELD(G, dbuf, float*), FIELD(G, ebuf, float*),
              FIELD(G, releasedEnergy, double*), FIELD(G, boundaryEnergy, double*),
              FIELD(G, internalEnergy, double*), FIELD(G, kineticEnergy, double*),
              FIELD(G, nextStep, double*), FIELD(G, maxSoundSpeed, float*),
              FIELD(G, maxGasSpeed, float*), FIELD(G, stepLength, float), FIELD(G, time, float),
              FIELD(G, unusedSetting, float), FIELD(G, geometryCountdown, int32_t)});
  using U = CFDPressureParam;
  expectFlat(sizeof(U), {FIELD(U, ebuf, float*), FIELD(U, surfPres, float*),
                         FIELD(U, force, float*), FIELD(U, dt, float), FIELD(U, elapsed, float)});
  using D = CFDDataParam;
  // One record serves both reads and writes of the state, so it also holds the entries that one
  // direction leaves empty. With 8-byte pointers, wait is at 48 and ohm at 56.
  expectFlat(sizeof(D), {FIELD(D, densg, float*), FIELD(D, pres, float*), FIELD(D, velo, float*),
                         FIELD(D, eta, float*), FIELD(D, enrg, float*), FIELD(D, momentum, float*),
                         FIELD(D, wait, int32_t), FIELD(D, ohm, float*),
                         FIELD(D, dbuf, float*)});
  using B = CFDDatabaseDataParam;
  expectFlat(sizeof(B), {FIELD(B, prop, float*)});
}

TEST(ModuleParamsLayout, CoupledParticleRecordIsEighteenWords) {
  using P = CFDParticleParam;
  // Checked as a plain word count, not through expectFlat: 18 entries of 8 bytes make 144.
  EXPECT_EQ(sizeof(P), 18u * 8u);
  // Fourteen 8-byte entries come before numSph, which puts it at byte 112.
  EXPECT_EQ(offsetof(P, numSph), 14u * 8u);  // the fifteenth entry is the SPH particle count
  // Empty braces must give a usable "nothing here" record: a zero particle count and null
  // addresses, with no member set by hand.
  const P none{};
  EXPECT_EQ(none.numSph, 0);
  EXPECT_EQ(none.state, nullptr);
  EXPECT_EQ(none.allocated, nullptr);
}

// The pool indices are argument numbers, and the integer inputs are all different, so two swapped
// arguments show up as a wrong value or address. The pointer array is argument 14 and has no field
// of its own; what it leaves in the record is numPenetration. That inserted field shifts the
// addresses by one: conn is argument 7 but field 8.
TEST(ModuleParamsPacking, PolygonInitTakesEachFieldFromItsArgument) {
  Arrays a;
  const int32_t code = 902, nodes = 11, faces = 12, polygons = 3, count = 14, slots = 50;
  int32_t ptrPene[] = {1, 4, 4, 9};
  const PolygonInitParam p =
      packPolygonInitParam(&code, &nodes, &faces, &polygons, &count, &slots, a.i(7), a.i(8), a.i(9),
                           a.i(10), a.i(11), a.i(12), a.i(13), ptrPene, a.f(15));
  EXPECT_EQ(p.contactAlgorithm, 902);
  EXPECT_EQ(p.numNodes, 11);
  EXPECT_EQ(p.numFaces, 12);
  EXPECT_EQ(p.numPolygons, 3);
  EXPECT_EQ(p.numSetupCount, 14);
  // With three polygons the packer reads ptrPene[3], which is 9, and subtracts 1.
  EXPECT_EQ(p.numPenetration, 8);
  EXPECT_EQ(p.slotsPerPolygon, 50);
  EXPECT_EQ(p.conn, a.i(7));
  EXPECT_EQ(p.edge, a.i(8));
  EXPECT_EQ(p.gpuPart, a.i(9));
  EXPECT_EQ(p.face, a.i(10));
  EXPECT_EQ(p.face1, a.i(11));
  EXPECT_EQ(p.partMatId, a.i(12));
  EXPECT_EQ(p.matType, a.i(13));
  EXPECT_EQ(p.parloc, a.f(15));
}

// Same scheme as the polygon test, with the pointer array as argument 12. Here the array is used
// twice: once for the count and once as a field, so it has to stay alive as long as the record is
// used.
TEST(ModuleParamsPacking, ContactInitTakesEachFieldFromItsArgument) {
  Arrays a;
  const int32_t code = 901, nodes = 21, faces = 22, polygons = 3, count = 24, slots = 20;
  int32_t ptrPene[] = {1, 4, 4, 9};
  const ContactInitParam p =
      packContactInitParam(&code, &nodes, &faces, &polygons, &count, &slots, a.i(7), a.i(8), a.i(9),
                           a.i(10), a.i(11), ptrPene, a.f(13), a.d(14));
  EXPECT_EQ(p.contactAlgorithm, 901);
  EXPECT_EQ(p.numNodes, 21);
  EXPECT_EQ(p.numFaces, 22);
  EXPECT_EQ(p.numPolygons, 3);
  EXPECT_EQ(p.numSetupCount, 24);
  EXPECT_EQ(p.numPenetration, 8);
  EXPECT_EQ(p.slotsPerPolygon, 20);
  EXPECT_EQ(p.conn, a.i(7));
  EXPECT_EQ(p.edge, a.i(8));
  EXPECT_EQ(p.gpuPart, a.i(9));
  EXPECT_EQ(p.face, a.i(10));
  EXPECT_EQ(p.face1, a.i(11));
  EXPECT_EQ(p.ptrPene, ptrPene);  // kept: the contact module reads the pointer array
  EXPECT_EQ(p.parloc, a.f(13));
  EXPECT_EQ(p.xi, a.d(14));
}

// Field 6 reads entry n + 1 (counting from 1) of the pointer array of the n
// polygons and subtracts 1; entries past it are never read.
TEST(ModuleParamsPacking, PenetrationCountIsTheLastPointerMinusOne) {
  struct Case {
    std::vector<int32_t> pointers;
    int32_t polygons;
    int32_t expected;
  };
  // The entry is chosen by the polygon count, not by the array length. In the last case n = 2
  // selects pointers[2] = 7 and gives 6, while taking the last element would give -100. With n = 0
  // the array still needs its one entry, pointers[0] = 1, which gives 0.
  const Case cases[] = {
      {{1, 4, 4, 9}, 3, 8},    // three polygons with 3, 0 and 5 entries
      {{1}, 0, 0},             // no polygons, no entries
      {{1, 1, 1}, 2, 0},       // polygons without entries
      {{1, 6, 7, -99}, 2, 6},  // the entry after the end is not read
  };
  Arrays a;
  // Filler: this test looks at nothing but numPenetration, so the remaining arguments just have to
  // be valid addresses.
  const int32_t code = 900, nodes = 1, faces = 1, count = 0, slots = 30;
  for (const Case& c : cases) {
    // A modifiable copy, because ContactInitParam stores the array as int32_t* and the case table
    // is const. It lives until the end of the loop pass, longer than both records that are built
    // from it.
    std::vector<int32_t> pointers = c.pointers;
    const PolygonInitParam polygon =
        packPolygonInitParam(&code, &nodes, &faces, &c.polygons, &count, &slots, a.i(0), a.i(1),
                             a.i(2), a.i(3), a.i(4), a.i(5), a.i(6), pointers.data(), a.f(0));
    const ContactInitParam contact =
        packContactInitParam(&code, &nodes, &faces, &c.polygons, &count, &slots, a.i(0), a.i(1),
                             a.i(2), a.i(3), a.i(4), pointers.data(), a.f(0), a.d(0));
    EXPECT_EQ(polygon.numPenetration, c.expected) << "n = " << c.polygons;
    EXPECT_EQ(contact.numPenetration, c.expected) << "n = " << c.polygons;
  }
}

// The contact set-up sizes its per-polygon slots by the contact algorithm
// code, and both set-up records carry that count.
TEST(ModuleParamsPacking, SlotsPerPolygonFollowTheContactAlgorithm) {
  struct Case {
    int32_t code;
    int32_t slots;
  };
  // Among the codes tried, 901 and 902 have counts of their own. 900, 903 and 0 all give 30, so a
  // code without a special count gets 30 and not zero or an error.
  const Case cases[] = {{900, 30}, {901, 20}, {902, 50}, {903, 30}, {0, 30}};
  Arrays a;
  int32_t pointers[] = {1, 2};
  const int32_t nodes = 1, faces = 1, polygons = 1, count = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(contactSlotsPerPolygon(c.code), c.slots) << c.code;
    // Kept in a variable because the packers take the slot count by address, like their other
    // scalar arguments.
    const int32_t slots = contactSlotsPerPolygon(c.code);
    const PolygonInitParam polygon =
        packPolygonInitParam(&c.code, &nodes, &faces, &polygons, &count, &slots, a.i(0), a.i(1),
                             a.i(2), a.i(3), a.i(4), a.i(5), a.i(6), pointers, a.f(0));
    const ContactInitParam contact =
        packContactInitParam(&c.code, &nodes, &faces, &polygons, &count, &slots, a.i(0), a.i(1),
                             a.i(2), a.i(3), a.i(4), pointers, a.f(0), a.d(0));
    EXPECT_EQ(polygon.slotsPerPolygon, c.slots) << c.code;
    EXPECT_EQ(contact.slotsPerPolygon, c.slots) << c.code;
  }
}

TEST(ModuleParamsPacking, PolygonSetupAndContactPreKeepTheirArguments) {
  Arrays a;
  // Each index equals the argument's position, and the fields come in the same order.
  const PolygonSetupParam s = packPolygonSetupParam(a.i(1), a.i(2), a.f(3), a.f(4), a.d(5));
  EXPECT_EQ(s.active, a.i(1));
  EXPECT_EQ(s.element, a.i(2));
  EXPECT_EQ(s.gpuPene, a.f(3));
  EXPECT_EQ(s.gpuCrv, a.f(4));
  EXPECT_EQ(s.coord, a.d(5));

  // The scalar arguments take up positions too: the update flag is argument 10, so the address
  // after it is a.i(11), and the two doubles are arguments 12 and 13.
  const int32_t update = 1;
  const double maxVelocity = 1234.5, dt = 2.5e-7;
  const ContactPreParam p =
      packContactPreParam(a.f(1), a.f(2), a.f(3), a.f(4), a.i(5), a.d(6), a.d(7), a.d(8), a.d(9),
                          &update, a.i(11), &maxVelocity, &dt);
  EXPECT_EQ(p.force, a.f(1));
  EXPECT_EQ(p.gpuDist, a.f(2));
  EXPECT_EQ(p.norm, a.f(3));
  EXPECT_EQ(p.slide, a.f(4));
  EXPECT_EQ(p.faceExt, a.i(5));
  EXPECT_EQ(p.coord, a.d(6));
  EXPECT_EQ(p.prevCoord, a.d(7));
  EXPECT_EQ(p.rdat, a.d(8));
  EXPECT_EQ(p.setupReal, a.d(9));
  EXPECT_EQ(p.contactUpdate, 1);
  EXPECT_EQ(p.setupInt, a.i(11));
  EXPECT_EQ(p.maxVelocity, 1234.5);
  // 2.5e-7 has no exact float value, so this equality holds only if dt went through as a double.
  // The 1234.5 above is exact in both types and would not show a narrowing.
  EXPECT_EQ(p.dt, 2.5e-7);
}

// All sixteen arguments go to the field of the same number, with the scalars at 11, 14, 15 and 16.
TEST(ModuleParamsPacking, ContactRunTakesEachFieldFromItsArgument) {
  Arrays a;
  const double window = 0.75, dt = 3.0e-7, time = 0.0125;
  const int32_t update = 1;
  const ContactParam p =
      packContactParam(a.i(1), a.f(2), a.i(3), a.i(4), a.i(5), a.d(6), a.f(7), a.f(8), a.f(9),
                       a.i(10), &window, a.i(12), a.i(13), &update, &dt, &time);
  EXPECT_EQ(p.gpuColl, a.i(1));
  EXPECT_EQ(p.gpuGauss, a.f(2));
  EXPECT_EQ(p.active, a.i(3));
  EXPECT_EQ(p.conn, a.i(4));
  EXPECT_EQ(p.gpuNactive, a.i(5));
  EXPECT_EQ(p.coord, a.d(6));
  EXPECT_EQ(p.gpuCrv, a.f(7));
  EXPECT_EQ(p.gpuPene, a.f(8));
  EXPECT_EQ(p.norm, a.f(9));
  EXPECT_EQ(p.element, a.i(10));
  // 0.75 is exact in single precision, so this checks the source of the field alone. Rounding is
  // left to the narrowing test at the end.
  EXPECT_EQ(p.searchWindow, 0.75f);
  EXPECT_EQ(p.searchCount, a.i(12));
  EXPECT_EQ(p.setupCount, a.i(13));
  EXPECT_EQ(p.contactUpdate, 1);
  // Neither 3.0e-7 nor the 0.0125 below is exact in float, so both checks also show that the step
  // and the time stay double beside the narrowed window.
  EXPECT_EQ(p.dt, 3.0e-7);
  EXPECT_EQ(p.time, 0.0125);
}

// Argument k fills field k for all 31 arguments. The scalars are 1 to 9 and 13, which is why the
// pool indices jump from 12 to 14.
TEST(ModuleParamsPacking, ParticlesInitTakesEachFieldFromItsArgument) {
  Arrays a;
  const int32_t v1 = 101, v2 = 102, v3 = 30, v4 = 104, v5 = 105, v6 = 106, v7 = 107, v8 = 108;
  const double domainReal = 2.5;
  const int32_t v13 = 113;
  const ParticlesInitParam p = packParticlesInitParam(
      &v1, &v2, &v3, &v4, &v5, &v6, &v7, &v8, &domainReal, a.f(10), a.f(11), a.i(12), &v13, a.i(14),
      a.i(15), a.d(16), a.i(17), a.f(18), a.f(19), a.f(20), a.f(21), a.f(22), a.f(23), a.f(24),
      a.f(25), a.f(26), a.f(27), a.f(28), a.f(29), a.i(30), a.d(31));
  EXPECT_EQ(p.domainSetting, 101);
  EXPECT_EQ(p.numParticles, 102);
  EXPECT_EQ(p.domainLevel, 30);
  EXPECT_EQ(p.numCurves, 104);
  EXPECT_EQ(p.numPolygons, 105);
  EXPECT_EQ(p.numFaces, 106);
  EXPECT_EQ(p.numNodes, 107);
  EXPECT_EQ(p.numParts, 108);
  // The argument is a double and the field a float; 2.5 survives the conversion unchanged.
  EXPECT_EQ(p.domainReal, 2.5f);
  EXPECT_EQ(p.smallReals, a.f(10));
  EXPECT_EQ(p.boxReals, a.f(11));
  EXPECT_EQ(p.smallInts, a.i(12));
  EXPECT_EQ(p.domainCountSum, 113);
  EXPECT_EQ(p.ipart, a.i(14));
  EXPECT_EQ(p.isph, a.i(15));
  EXPECT_EQ(p.matParm, a.d(16));
  EXPECT_EQ(p.leak, a.i(17));
  EXPECT_EQ(p.coord, a.f(18));
  EXPECT_EQ(p.xi, a.f(19));
  EXPECT_EQ(p.pairReals, a.f(20));
  EXPECT_EQ(p.cmatSoil, a.f(21));
  EXPECT_EQ(p.cmatSph, a.f(22));
  EXPECT_EQ(p.reactant, a.f(23));
  EXPECT_EQ(p.oxygen, a.f(24));
  EXPECT_EQ(p.relrate, a.f(25));
  EXPECT_EQ(p.threshold, a.f(26));
  EXPECT_EQ(p.pres, a.f(27));
  EXPECT_EQ(p.stress, a.f(28));
  EXPECT_EQ(p.hist, a.f(29));
  EXPECT_EQ(p.curveInts, a.i(30));
  EXPECT_EQ(p.curveValues, a.d(31));
}

// Arguments 1-48 are addresses, stored in order; 49-58 are values. Every
// address argument k is element k of the pool of its type.
ParticlesPPCollisionParam packCollision(Arrays& a, const double (&d)[6], const int32_t (&i)[4],
                                        const double (&settings)[2]) {
  // The scalars follow the 48 addresses in this order: d[0] to d[2] are arguments 49 to 51, i[0]
  // to i[2] are 52 to 54, d[3] is 55, i[3] is 56 and the settings are 57 and 58. The record has
  // value members for them, so it stays valid after the arrays behind these addresses are gone, as
  // happens when a caller passes braced lists.
  return packParticlesPPCollisionParam(
      a.i(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.f(9), a.f(10), a.f(11),
      a.f(12), a.f(13), a.f(14), a.f(15), a.f(16), a.f(17), a.i(18), a.i(19), a.f(20), a.d(21),
      a.d(22), a.d(23), a.d(24), a.d(25), a.d(26), a.d(27), a.d(28), a.d(29), a.d(30), a.d(31),
      a.d(32), a.d(33), a.d(34), a.d(35), a.d(36), a.f(37), a.d(38), a.d(39), a.d(40), a.d(41),
      a.d(42), a.d(43), a.d(44), a.d(45), a.d(46), a.d(47), a.d(48), &d[0], &d[1], &d[2], &i[0],
      &i[1], &i[2], &d[3], &i[3], &settings[0], &settings[1]);
}

// Several scalars equal their argument number (49, 52, 53, 54, 56, 57, 58), so a wrong value in a
// failure message names the argument it came from.
TEST(ModuleParamsPacking, ParticlesCollisionTakesEachFieldFromItsArgument) {
  Arrays a;
  const double d[6] = {1.5e-7, 49.0, 0.02, 5.5, 0, 0};
  const int32_t i[4] = {52, 53, 54, 56};
  const double settings[2] = {57.0, 58.0};
  const ParticlesPPCollisionParam p = packCollision(a, d, i, settings);
  // Gathers the sixteen consecutive float addresses, arguments 2 to 17, in record order. Entry k
  // must then be a.f(k + 2), and the order of this list matters as much as the packer's.
  const float* floats[] = {p.coord, p.velo,   p.work,      p.mass,  p.crad, p.vthermal,
                           p.hist,  p.stress, p.cfdSphVec, p.dens,  p.pres, p.dens0,
                           p.pres0, p.eint,   p.reactant,  p.oxygen};
  EXPECT_EQ(p.leak, a.i(1));
  for (int k = 0; k < 16; ++k) EXPECT_EQ(floats[k], a.f(k + 2)) << "field " << k + 2;
  EXPECT_EQ(p.active, a.i(18));
  EXPECT_EQ(p.gpuNactive, a.i(19));
  EXPECT_EQ(p.norm, a.f(20));
  EXPECT_EQ(p.nodeCoord, a.d(21));
  EXPECT_EQ(p.nodeWork, a.d(22));
  EXPECT_EQ(p.nodeMass, a.d(23));
  // Thirteen separate arguments, 24 to 36, are folded into one array member; element 0 is argument
  // 24 and element 12 is argument 36.
  for (int k = 0; k < 13; ++k) EXPECT_EQ(p.stepValues[k], a.d(24 + k)) << "field " << 24 + k;
  EXPECT_EQ(p.rsph, a.f(37));
  // Starts at 38 because rsph, argument 37, lies between the two groups.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.stepVectors[k], a.d(38 + k)) << "field " << 38 + k;
  EXPECT_EQ(p.ascii, a.d(42));
  // Arguments 43 to 47. ascii, argument 42, separates them from the group before.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(p.moreValues[k], a.d(43 + k)) << "field " << 43 + k;
  EXPECT_EQ(p.globalReals, a.d(48));
  EXPECT_EQ(p.dt, 1.5e-7);
  EXPECT_EQ(p.globalReal, 49.0);
  EXPECT_EQ(p.time, 0.02);
  EXPECT_EQ(p.stepCount, 52);
  EXPECT_EQ(p.globalInt1, 53);
  EXPECT_EQ(p.globalInt2, 54);
  EXPECT_EQ(p.stepValue, 5.5);
  EXPECT_EQ(p.globalInt3, 56);
  EXPECT_EQ(p.setting1, 57.0f);
  EXPECT_EQ(p.setting2, 58.0f);
}

TEST(ModuleParamsPacking, CFDInitTakesEachFieldFromItsArgument) {
  Arrays a;
  const int32_t zero = 0, domains = 2;
  const CFDInitParam p = packCFDInitParam(a.f(1), a.i(2), a.i(3), a.f(4), a.f(5), a.f(6), a.f(7),
                                          a.f(8), a.f(9), a.f(10), a.f(11), a.f(12), a.f(13),
                                          a.f(14), a.i(15), a.f(16), &zero, &domains);
  EXPECT_EQ(p.rdata, a.f(1));
  EXPECT_EQ(p.idata, a.i(2));
  EXPECT_EQ(p.block, a.i(3));
  // The eleven float arrays at arguments 4 to 14, listed in record order, so entry k must be a.f(k
  // + 4).
  const float* arrays[] = {p.densg, p.pres, p.enrg, p.prop, p.ohm, p.eoff,
                           p.tdet,  p.eta,  p.velo, p.dbuf, p.ebuf};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(arrays[k], a.f(k + 4)) << "field " << k + 4;
  EXPECT_EQ(p.leak, a.i(15));
  EXPECT_EQ(p.pdomainCoord, a.f(16));
  EXPECT_EQ(p.zero, 0);
  EXPECT_EQ(p.numDomains, 2);
}

TEST(ModuleParamsPacking, CFDStepTakesEachFieldFromItsArgument) {
  Arrays a;
  // The scalars echo their positions: 14.5, 17.25, 18.5 and 19 are arguments 14, 17, 18 and 19.
  // The fractional ones are exact in float, so the comparisons below need no tolerance.
  const float elapsed = 14.5f, scaled = 18.5f;
  const double time = 17.25;
  const int32_t step = 19;
  // Arguments 15 and 16 fill fields 14 and 15; argument 14 fills field 16.
  const CFDParam p =
      packCFDParam(a.i(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(6), a.f(7), a.f(8), a.d(9), a.d(10),
                   a.d(11), a.d(12), a.d(13), &elapsed, a.f(15), a.f(16), &time, &scaled, &step);
  EXPECT_EQ(p.block, a.i(1));
  // Arguments 2 to 8 in record order, so entry k must be a.f(k + 2).
  const float* arrays[] = {p.ohm, p.eoff, p.tdet, p.densg, p.enrg, p.dbuf, p.ebuf};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(arrays[k], a.f(k + 2)) << "field " << k + 2;
  EXPECT_EQ(p.releasedEnergy, a.d(9));
  EXPECT_EQ(p.boundaryEnergy, a.d(10));
  EXPECT_EQ(p.internalEnergy, a.d(11));
  EXPECT_EQ(p.kineticEnergy, a.d(12));
  EXPECT_EQ(p.nextStep, a.d(13));
  EXPECT_EQ(p.maxSoundSpeed, a.f(15));
  EXPECT_EQ(p.maxGasSpeed, a.f(16));
  // The fourteenth argument, called elapsed here, must end up in stepLength, after the two speed
  // addresses. Packing by position alone would put it before them.
  EXPECT_EQ(p.stepLength, 14.5f);
  EXPECT_EQ(p.time, 17.25f);
  EXPECT_EQ(p.unusedSetting, 18.5f);
  EXPECT_EQ(p.geometryCountdown, 19);

  const double dt = 4.0e-6;
  const float sub = 5.5f;
  // The two scalars have different types on the way in: the step is a double that gets narrowed,
  // the other is a float already.
  const CFDPressureParam q = packCFDPressureParam(a.f(1), a.f(2), a.f(3), &dt, &sub);
  EXPECT_EQ(q.ebuf, a.f(1));
  EXPECT_EQ(q.surfPres, a.f(2));
  EXPECT_EQ(q.force, a.f(3));
  // 4.0e-6 is not exact in float, so the expected value has to be rounded in the same way before
  // comparing.
  EXPECT_EQ(q.dt, static_cast<float>(4.0e-6));
  EXPECT_EQ(q.elapsed, 5.5f);
}

// A read fills the momentum entry and passes the caller's count; a write
// carries the five state arrays only.
TEST(ModuleParamsPacking, CFDDataReadAndWrite) {
  Arrays a;
  // Two different counts show that wait follows the argument and is not a fixed flag.
  for (const int32_t count : {1, 7}) {
    // Index 33 lies well apart from the state arrays at 1 to 5, so a state address stored in
    // momentum by mistake would be noticed.
    const CFDDataParam get =
        packCFDGetDataParam(a.f(1), a.f(2), a.f(3), a.f(4), a.f(5), a.f(33), &count);
    const float* arrays[] = {get.densg, get.pres, get.velo, get.eta, get.enrg};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(arrays[k], a.f(k + 1)) << "field " << k + 1;
    EXPECT_EQ(get.momentum, a.f(33));
    EXPECT_EQ(get.wait, count);
  }
  const CFDDataParam set = packCFDSetDataParam(a.f(1), a.f(2), a.f(3), a.f(4), a.f(5));
  const float* arrays[] = {set.densg, set.pres, set.velo, set.eta, set.enrg};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(arrays[k], a.f(k + 1)) << "field " << k + 1;
  // A write has no momentum array and no count to pass, so these two entries must be null and zero
  // and not left unset.
  EXPECT_EQ(set.momentum, nullptr);
  EXPECT_EQ(set.wait, 0);
  EXPECT_EQ(set.ohm, nullptr);  // gamma - 1 and the density buffer only when given
  EXPECT_EQ(set.dbuf, nullptr);

  EXPECT_EQ(packCFDDatabaseDataParam(a.f(9)).prop, a.f(9));
}

// The six double arguments kept in single precision: each is rounded to the
// nearest float (0.1 is not a float; 1 + 1e-12 rounds to 1; 1e-50 underflows
// to 0), and no other field is narrowed.
TEST(ModuleParamsPacking, SixDoubleArgumentsAreNarrowedToFloat) {
  Arrays a;
  // Each entry packs a whole record with v as the one double under test and returns the field it
  // should reach. All other arguments are fillers, and the address pool is captured by reference,
  // so it must outlive the list.
  const std::function<float(double)> narrowed[] = {
      [&](double v) {  // ParticlesInitParam field 9
        const int32_t n = 1;
        return packParticlesInitParam(&n, &n, &n, &n, &n, &n, &n, &n, &v, a.f(0), a.f(0), a.i(0),
                                      &n, a.i(0), a.i(0), a.d(0), a.i(0), a.f(0), a.f(0), a.f(0),
                                      a.f(0), a.f(0), a.f(0), a.f(0), a.f(0), a.f(0), a.f(0),
                                      a.f(0), a.f(0), a.i(0), a.d(0))
            .domainReal;
      },
      [&](double v) {  // ParticlesPPCollisionParam field 57
        // The other setting is zero, so a swap of arguments 57 and 58 would return 0 and fail for
        // 0.1. The braced arrays last until the end of this full expression, by which time the
        // float has been copied out.
        return packCollision(a, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {v, 0.0}).setting1;
      },
      [&](double v) {  // ParticlesPPCollisionParam field 58
        return packCollision(a, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {0.0, v}).setting2;
      },
      [&](double v) {  // ContactParam field 11
        // Plain zeros for the update flag, the step and the time; v goes in as argument 11.
        const int32_t n = 0;
        const double z = 0;
        return packContactParam(a.i(0), a.f(0), a.i(0), a.i(0), a.i(0), a.d(0), a.f(0), a.f(0),
                                a.f(0), a.i(0), &v, a.i(0), a.i(0), &n, &z, &z)
            .searchWindow;
      },
      [&](double v) {  // CFDParam field 17
        const float f = 0;
        const int32_t n = 0;
        // v is argument 17. The float f fills arguments 14 and 18, and being zero it cannot be
        // mistaken for the time.
        return packCFDParam(a.i(0), a.f(0), a.f(0), a.f(0), a.f(0), a.f(0), a.f(0), a.f(0), a.d(0),
                            a.d(0), a.d(0), a.d(0), a.d(0), &f, a.f(0), a.f(0), &v, &f, &n)
            .time;
      },
      [&](double v) {  // CFDPressureParam field 4
        const float f = 0;
        return packCFDPressureParam(a.f(0), a.f(0), a.f(0), &v, &f).dt;
      },
  };
  // These type checks are needed beside the value checks: the functions above return float, so a
  // field declared double would be rounded on return and still pass the comparisons below.
  static_assert(std::is_same_v<decltype(ParticlesInitParam::domainReal), float>);
  static_assert(std::is_same_v<decltype(ParticlesPPCollisionParam::setting1), float>);
  static_assert(std::is_same_v<decltype(ParticlesPPCollisionParam::setting2), float>);
  static_assert(std::is_same_v<decltype(ContactParam::searchWindow), float>);
  static_assert(std::is_same_v<decltype(CFDParam::time), float>);
  static_assert(std::is_same_v<decltype(CFDPressureParam::dt), float>);
  // Index into the list above, counted from 0, so a failure message can be traced to its entry.
  int position = 0;
  for (const auto& narrow : narrowed) {
    // The same rounding to nearest that the compiler applies to the literal 0.1f, so equality must
    // be exact.
    EXPECT_EQ(narrow(0.1), 0.1f) << "narrowing " << position;
    EXPECT_NE(static_cast<double>(narrow(0.1)), 0.1) << "narrowing " << position;
    // Neighbouring floats just above 1 are about 1.2e-7 apart, so an excess of 1e-12 is lost.
    EXPECT_EQ(narrow(1.0 + 1e-12), 1.0f) << "narrowing " << position;
    EXPECT_EQ(narrow(-2.5e-7), -2.5e-7f) << "narrowing " << position;
    // The smallest positive float is about 1.4e-45, and 1e-50 is far below half of that, so it
    // rounds to zero.
    EXPECT_EQ(narrow(1e-50), 0.0f) << "narrowing " << position;
    ++position;
  }
  // The doubles next to them keep double precision.
  const ParticlesPPCollisionParam p =
      packCollision(a, {0.1, 0.1, 0.1, 0.1, 0, 0}, {0, 0, 0, 0}, {0.1, 0.1});
  // 0.1 and 0.1f differ once widened to double, so these four equalities fail if any of the fields
  // passes through a float.
  EXPECT_EQ(p.dt, 0.1);
  EXPECT_EQ(p.globalReal, 0.1);
  EXPECT_EQ(p.time, 0.1);
  EXPECT_EQ(p.stepValue, 0.1);
}

}  // namespace
