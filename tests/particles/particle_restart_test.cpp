// Particle state files: the packers, the ascending ID list, the packed and
// plain file layouts, and the reader that places a file's particles into
// reserved slots (stacking, include transformation, ID and material checks,
// short records and counts that differ from those reserved).
#include "particles/output/particle_restart.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <thread>
#include <vector>

#include "fortbin.h"
#include "particles/particle_records.h"

namespace {

using namespace pdomain;
namespace fs = std::filesystem;

// ---- Packers and the ID list ---------------------------------------------------------

TEST(ParticleRestartPack, ItemMajorAndColumnMajorKeepTheUnflagged) {
  const std::vector<int32_t> flags = {0, 1, 2, 0};
  const std::vector<float> items = {1, 2, 3, 4, 5, 6, 7, 8};  // 2 values per item
  std::vector<float> out;
  EXPECT_EQ(pack_restart_blast_real_(flags, items, 2, 4, out), 3);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 5, 6, 7, 8}));
  out.clear();
  // Two columns of four items.
  EXPECT_EQ(pack_restart_blast_real2_(flags, items, 2, 4, out), 6);
  EXPECT_EQ(out, (std::vector<float>{1, 3, 4, 5, 7, 8}));
  out.clear();
  EXPECT_EQ(pack_restart_blast_real_(std::vector<int32_t>{1, 1}, items, 4, 2, out), 0);
  EXPECT_TRUE(out.empty());
}

int32_t plus_hundred(int32_t i) {
  return i + 100;
}

TEST(ParticleRestartPack, SphSetsWithoutKeptParticlesAreDroppedAndRangesRenumbered) {
  // Global flags: 3 non-SPH particles, then 6 SPH particles in three sets of 2.
  const std::vector<int32_t> flags = {0, 0, 0, 0, 1, 1, 1, 0, 0};
  std::vector<int32_t> isph(300, 0);
  for (int r = 0; r < 3; ++r) {
    isph[100 * r] = r + 1;
    isph[100 * r + 2] = 2 * r + 1;
    isph[100 * r + 3] = 2 * r + 2;
    isph[100 * r + 50] = 7 + r;
  }
  std::vector<int32_t> out;
  EXPECT_EQ(pack_restart_blast_isph_(flags, isph, 3, 4, plus_hundred, out), 2);
  ASSERT_EQ(out.size(), 200u);
  EXPECT_EQ(out[0], 101);  // user ID of material 1
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[3], 1);  // one of its two particles left
  EXPECT_EQ(out[100], 103);
  EXPECT_EQ(out[102], 2);  // right after the previous written set
  EXPECT_EQ(out[103], 3);
  EXPECT_EQ(out[150], 9);  // the other words copied
}

TEST(ParticleRestartPack, IdListAscendingPaddedAndPastAThousand) {
  struct Case {
    std::vector<int32_t> subid;
    std::vector<int32_t> list;
  } cases[] = {
      {{30, 10, 20}, {10, 20, 30}},
      {{5, 0, 5}, {5, 5, kIdListPad}},  // tie: both taken, the empty entry pads
      {{12000000, 3, 10000000}, {3, kIdListPad, kIdListPad}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(restart_subdomain_id_list(c.subid, static_cast<int32_t>(c.subid.size())), c.list);
  std::vector<int32_t> many(1500);
  for (int i = 0; i < 1500; ++i) many[i] = 3000 - i;
  const std::vector<int32_t> list = restart_subdomain_id_list(many, 1500);
  ASSERT_EQ(list.size(), 1500u);
  EXPECT_EQ(list.front(), 1501);
  EXPECT_EQ(list.back(), 3000);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

// ---- A small domain -------------------------------------------------------------------

// Backing store of a view: counts air, HE, soil, SPH; nsd sub-domains.
struct Domain {
  std::array<int64_t, 4> counts;
  int32_t nsd, sets;
  std::vector<int32_t> leak, active, type, id, subid, ipart, isph;
  std::vector<float> coord, velo, rad, eint, mass, xi, eta, edet, tdet, cinit, tdeath;
  std::vector<float> soil, sph, pres, stress, hist;
  std::vector<char> title;
  ParticleStateView v;
  Domain(std::array<int64_t, 4> c, int32_t subdomains, int32_t sph_sets)
      : counts(c), nsd(subdomains), sets(sph_sets) {
    const size_t n = static_cast<size_t>(c[0] + c[1] + c[2] + c[3]);
    for (auto* a : {&leak, &active, &type, &id}) a->assign(n, 0);
    for (auto* a : {&rad, &eint, &mass, &xi, &eta, &tdet, &tdeath, &pres}) a->assign(n, 0.0f);
    coord.assign(4 * n, 0.0f);
    velo.assign(4 * n, 0.0f);
    edet.assign(5 * n, 0.0f);
    cinit.assign(5 * n, 0.0f);
    subid.assign(static_cast<size_t>(nsd), 0);
    ipart.assign(10 * static_cast<size_t>(nsd), 0);
    title.assign(100 * static_cast<size_t>(nsd), ' ');
    isph.assign(100 * static_cast<size_t>(sets), 0);
    soil.assign(4 * static_cast<size_t>(c[2]), 0.0f);
    sph.assign(3 * static_cast<size_t>(c[3]), 0.0f);
    stress.assign(6 * static_cast<size_t>(c[3]), 0.0f);
    hist.assign(17 * static_cast<size_t>(c[3]), 0.0f);
    v.counts = c;
    v.nsd = nsd;
    v.first_kind = nsd;
    v.sph_records = sets;
    v.domain_reals = {0.001f, 0.002f, 0.0f, 0.5f};
    v.leak = leak, v.active = active, v.type = type, v.id = id, v.subid = subid;
    v.ipart = ipart, v.isph = isph;
    v.coord = coord, v.velo = velo, v.rad = rad, v.eint = eint, v.mass = mass, v.xi = xi;
    v.eta = eta, v.edet = edet, v.tdet = tdet, v.cinit = cinit, v.tdeath = tdeath;
    v.cmat_soil = soil, v.cmat_sph = sph, v.pres = pres, v.stress = stress, v.hist = hist;
    v.title = title;
  }
  size_t n() const { return leak.size(); }
};

// Two sub-domains (IDs 40 and 7): air and HE in the first, soil and SPH in
// the second; every value distinct; one air particle has left.
Domain source() {
  Domain d({3, 1, 2, 2}, 2, 1);
  float x = 1.0f;
  for (auto* a : {&d.coord, &d.velo, &d.rad, &d.eint, &d.mass, &d.xi, &d.eta, &d.edet, &d.tdet,
                  &d.cinit, &d.soil, &d.sph, &d.pres, &d.stress, &d.hist})
    for (float& value : *a) value = (x += 0.25f);
  d.subid = {40, 7};
  for (size_t i = 0; i < d.n(); ++i) {
    d.active[i] = 10 + static_cast<int32_t>(i);
    d.type[i] = i < 4 ? 1 : 2;
    d.id[i] = i < 4 ? 2 : 1;  // positions in the ascending list: 7, 40
  }
  d.leak[1] = 1;
  d.v.domain_reals = {0.001f, 0.002f, 0.002f, 0.5f};
  d.ipart[0] = 40, d.ipart[1] = 1001, d.ipart[2] = 4;
  d.ipart[10] = 7, d.ipart[11] = 4003, d.ipart[12] = 4;
  std::memcpy(d.title.data(), "air and explosive", 17);
  std::memcpy(d.title.data() + 100, "ground", 6);
  d.isph[0] = 3, d.isph[2] = 1, d.isph[3] = 2;
  return d;
}

int32_t user_of(int32_t index) {
  return index * 10;
}
int32_t index_of(int32_t user) {
  return user % 10 == 0 && user <= 50 ? user / 10 : 0;
}

// Records of a length-marked file.
std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    out.push_back(bytes.substr(at + 4, static_cast<size_t>(n)));
    at += static_cast<size_t>(n) + 8;
  }
  return out;
}
template <class T>
std::vector<T> values(const std::string& record) {
  std::vector<T> v(record.size() / sizeof(T));
  std::memcpy(v.data(), record.data(), record.size());
  return v;
}

class ParticleRestartFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestrom_prestart_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fortbin_close_all_();
    fs::remove_all(folder_);
  }
  std::string save(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    EXPECT_TRUE(write_whole_file(path, bytes));
    return path;
  }
  // Opens the file, reads its type and reads it into `into`.
  ParticleReadFault read(const std::string& path, Domain& into, ParticleReadState& state,
                         const ReadTransform& tr = {}, const StateFileCounts* reserved = nullptr) {
    int32_t status = 0, end = 0, type = 0;
    fortbin_open_(path.c_str(), nullptr, 0, status);
    EXPECT_EQ(status, 0);
    fortbin_read_int_(path.c_str(), end, &type, 1);
    EXPECT_EQ(type, kPackedStateType);
    const ParticleReadFault f = particle_read_state_file(path, into.v, state, tr, index_of, reserved);
    fortbin_close_(path.c_str());
    return f;
  }
  fs::path folder_;
};

TEST_F(ParticleRestartFile, PackedLayoutDropsTheLeftParticle) {
  Domain d = source();
  const std::vector<std::string> r = records(packed_state_file(d.v, 0.5, user_of));
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(values<int32_t>(r[0]), std::vector<int32_t>{16});
  EXPECT_EQ(values<int32_t>(r[1]), (std::vector<int32_t>{2, 1, 2, 2, 2, 0, 1, 0}));
  EXPECT_EQ(values<double>(r[2])[1], double{0.002f});
  const std::vector<int32_t> leave = values<int32_t>(r[3]);
  EXPECT_EQ(leave.size(), 7u);
  EXPECT_EQ(std::count(leave.begin(), leave.end(), 1), 0);
  const std::vector<float> coord = values<float>(r[5]);
  EXPECT_EQ(coord[4], d.coord[8]);  // the second kept particle is particle 3
  const std::vector<float> tdet = values<float>(r[13]);
  EXPECT_EQ(tdet[0], static_cast<float>(double{d.tdet[0]} - 0.5));
  EXPECT_EQ(values<int32_t>(r[15]), (std::vector<int32_t>{40, 40, 40, 7, 7, 7, 7}));
  const std::vector<float> soil = values<float>(r[16]);
  ASSERT_EQ(soil.size(), 10u);  // five columns, the fifth zeros
  EXPECT_EQ(soil[2], d.soil[2]);
  EXPECT_EQ(soil[8], 0.0f);
  EXPECT_EQ(soil[9], 0.0f);
  EXPECT_EQ(values<float>(r[18]), (std::vector<float>{d.pres[6], d.pres[7]}));
  EXPECT_EQ(values<float>(r[20]).size(), 30u);  // 15 of the 17 history columns
  const std::vector<int32_t> sets = values<int32_t>(r[21]);
  EXPECT_EQ(sets[0], 30);  // material 3 as its user ID
  const std::vector<int32_t> subs = values<int32_t>(r[22]);
  EXPECT_EQ(subs[2], 3);  // kept particles of the first sub-domain
  EXPECT_EQ(subs[1], 1001);
  EXPECT_EQ(subs[11], 4030);
  EXPECT_EQ(r[23].substr(100, 6), "ground");
  // Records without soil and SPH particles are left out.
  Domain air({2, 0, 0, 0}, 1, 0);
  air.subid[0] = 1;
  air.type = {1, 1};
  air.id = {1, 1};
  air.ipart[0] = 1;
  EXPECT_EQ(records(packed_state_file(air.v, 0.0, user_of)).size(), 18u);
}

TEST_F(ParticleRestartFile, PlainLayoutKeepsEveryNonSphParticle) {
  Domain d = source();
  const std::vector<std::string> r = records(plain_state_file(d.v));
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(values<int32_t>(r[0]), std::vector<int32_t>{10});
  EXPECT_EQ(values<int32_t>(r[1]), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(values<int32_t>(r[2]).size(), 6u);
  EXPECT_EQ(values<float>(r[3]).size(), 24u);
  EXPECT_EQ(values<float>(r[8]), std::vector<float>(d.eta.begin(), d.eta.begin() + 6));
}

// The kept particles of source() placed into a domain with room for two
// such files.
TEST_F(ParticleRestartFile, TwoFilesStackFromTheBlockEndsBitwise) {
  Domain d = source();
  const std::string a = save("a.bin", packed_state_file(d.v, 0.0, user_of));
  Domain into({4, 2, 4, 4}, 4, 2);
  into.v.domain_reals = {0.0005f, 0.001f, 0.0f, 0.7f};
  ParticleReadState state = particle_read_start(into.v);
  ASSERT_TRUE(read(a, into, state).ok());
  ReadTransform offset;
  offset.id_offset = 100;
  const ParticleReadFault second = read(a, into, state, offset);
  ASSERT_TRUE(second.ok()) << second.text;
  // Air block 1..4: the first file in 3..4, the second in 1..2.
  EXPECT_EQ(into.type[2], 40);
  EXPECT_EQ(into.type[0], 140);
  EXPECT_EQ(into.coord[4 * 3 + 0], d.coord[4 * 2 + 0]);  // particle 3 of the source
  EXPECT_EQ(into.coord[4 * 3 + 3], d.rad[2]);            // fourth value: the radius
  EXPECT_EQ(into.velo[4 * 3 + 3], d.mass[2]);            // and the mass
  EXPECT_EQ(into.eint[1], d.eint[2]);
  EXPECT_EQ(into.tdeath[0], 1e20f);
  // HE block 5..6, soil 7..10, SPH 11..14.
  EXPECT_EQ(into.edet[5 * 5 + 4], d.edet[5 * 3 + 4]);
  EXPECT_EQ(into.mass[13], d.mass[7]);
  EXPECT_EQ(into.pres[12], d.pres[6]);
  // Soil columns of length 4: the first file in places 3..4 of each column.
  EXPECT_EQ(into.soil[1 * 4 + 2], d.soil[1 * 2 + 0]);
  EXPECT_EQ(into.soil[3 * 4 + 1], d.soil[3 * 2 + 1]);
  EXPECT_EQ(into.stress[6 * 3 + 5], d.stress[6 * 1 + 5]);  // six per SPH particle
  EXPECT_EQ(into.hist[14 * 4 + 0], d.hist[14 * 2 + 0]);
  EXPECT_EQ(into.hist[15 * 4 + 0], 0.0f);  // columns 16 and 17 are not in the file
  // Records from the back: the first file's in entries 3..4.
  EXPECT_EQ(into.ipart[20], 40);
  EXPECT_EQ(into.ipart[0], 140);
  EXPECT_EQ(into.ipart[9], 1);
  EXPECT_EQ(into.ipart[31], 4003);  // user ID 30 back to index 3
  EXPECT_EQ(std::string(into.title.data() + 300, 6), "ground");
  EXPECT_EQ(into.isph[100], 3);
  EXPECT_EQ(into.isph[0], 3);
  // Domain reals: the smaller window start, the larger end; 0 counts as 1e20.
  EXPECT_EQ(into.v.domain_reals[0], 0.0005f);
  EXPECT_EQ(into.v.domain_reals[1], 0.002f);
  EXPECT_EQ(into.v.domain_reals[2], 0.002f);
  EXPECT_EQ(into.v.domain_reals[3], 0.5f);
}

// Every field of every kept particle of a domain with air, HE, soil and SPH
// comes back from the file unchanged, item by item (the left particle 2 of
// source() dropped; detonation times relative to the time of the write).
TEST_F(ParticleRestartFile, EveryFieldOfEveryKeptParticleReadsBack) {
  Domain d = source();
  const double t = 0.25;
  const std::string a = save("a.bin", packed_state_file(d.v, t, user_of));
  Domain into({2, 1, 2, 2}, 2, 1);
  ParticleReadState state = particle_read_start(into.v);
  ASSERT_TRUE(read(a, into, state).ok());
  const size_t kept[] = {0, 2, 3, 4, 5, 6, 7};
  for (size_t j = 0; j < std::size(kept); ++j) {
    const size_t i = kept[j];
    EXPECT_EQ(into.leak[j], d.leak[i]) << j;
    EXPECT_EQ(into.active[j], d.active[i]) << j;
    for (int q = 0; q < 3; ++q) {
      EXPECT_EQ(into.coord[4 * j + q], d.coord[4 * i + q]) << j;
      EXPECT_EQ(into.velo[4 * j + q], d.velo[4 * i + q]) << j;
    }
    struct One {
      const std::vector<float>& got;
      const std::vector<float>& had;
      size_t width;
      const char* what;
    } ones[] = {{into.rad, d.rad, 1, "radius"},   {into.eint, d.eint, 1, "energy"},
                {into.mass, d.mass, 1, "mass"},   {into.xi, d.xi, 1, "xi"},
                {into.eta, d.eta, 1, "eta"},      {into.edet, d.edet, 5, "detonation data"},
                {into.cinit, d.cinit, 5, "initial data"}};
    for (const One& o : ones)
      for (size_t w = 0; w < o.width; ++w)
        EXPECT_EQ(o.got[o.width * j + w], o.had[o.width * i + w]) << o.what << ", particle " << j;
    EXPECT_EQ(into.tdet[j], static_cast<float>(double{d.tdet[i]} - t)) << j;
    EXPECT_EQ(into.type[j], i < 4 ? 40 : 7) << j;
  }
  // Soil (4 columns of 2), SPH data (3), pressures, stress (6) and history (15 of 17).
  for (int col = 0; col < 4; ++col)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(into.soil[col * 2 + j], d.soil[col * 2 + j]) << col;
  for (int j = 0; j < 2; ++j) {
    for (int col = 0; col < 3; ++col) EXPECT_EQ(into.sph[col * 2 + j], d.sph[col * 2 + j]);
    EXPECT_EQ(into.pres[5 + j], d.pres[6 + j]);
    for (int q = 0; q < 6; ++q) EXPECT_EQ(into.stress[6 * j + q], d.stress[6 * j + q]);
    for (int col = 0; col < 15; ++col) EXPECT_EQ(into.hist[col * 2 + j], d.hist[col * 2 + j]);
  }
  EXPECT_EQ(into.ipart[2], 3);  // kept particles of the first sub-domain
  EXPECT_EQ(into.ipart[12], 4);
  EXPECT_EQ(into.isph[2], 1);
  EXPECT_EQ(into.isph[3], 2);
}

// The stress sextet of an SPH particle stays with it when the SPH particle
// before it has left the domain; its history columns likewise.
TEST_F(ParticleRestartFile, SphStressSextetsStayWithTheirParticles) {
  Domain d = source();
  d.leak[6] = 1;  // the first SPH particle has left
  const std::string a = save("a.bin", packed_state_file(d.v, 0.0, user_of));
  Domain into({2, 1, 2, 1}, 2, 1);
  ParticleReadState state = particle_read_start(into.v);
  const ParticleReadFault f = read(a, into, state);
  ASSERT_TRUE(f.ok()) << f.text;
  for (int q = 0; q < 6; ++q) EXPECT_EQ(into.stress[q], d.stress[6 + q]) << "component " << q;
  for (int col = 0; col < 15; ++col) EXPECT_EQ(into.hist[col], d.hist[col * 2 + 1]) << col;
  for (int col = 0; col < 3; ++col) EXPECT_EQ(into.sph[col], d.sph[col * 2 + 1]) << col;
  EXPECT_EQ(into.pres[5], d.pres[7]);
}

void shift_x(double* x, int32_t) {
  x[0] += 1.0;
}
void quarter_turn(double* v, int32_t) {  // about z
  const double x = v[0];
  v[0] = -v[1];
  v[1] = x;
}
void turn_tensor(double* s, int32_t) {  // xx <-> yy, xy negated, xz/yz turned
  std::swap(s[0], s[1]);
  s[3] = -s[3];
  const double yz = s[4];
  s[4] = s[5];
  s[5] = -yz;
}

TEST_F(ParticleRestartFile, TransformationMovesPointsTurnsVectorsAndStresses) {
  Domain d = source();
  const std::string a = save("a.bin", packed_state_file(d.v, 0.0, user_of));
  Domain into({2, 1, 2, 2}, 2, 1);
  ParticleReadState state = particle_read_start(into.v);
  ReadTransform tr{0, shift_x, quarter_turn, turn_tensor, 1};
  ASSERT_TRUE(read(a, into, state, tr).ok());
  EXPECT_FLOAT_EQ(into.coord[0], d.coord[0] + 1.0f);
  EXPECT_EQ(into.coord[1], d.coord[1]);
  EXPECT_EQ(into.velo[0], -d.velo[1]);
  EXPECT_EQ(into.velo[1], d.velo[0]);
  // Each SPH particle's sextet xx, yy, zz, xy, yz, zx, turned as a tensor.
  for (int j = 0; j < 2; ++j) {
    const float* got = &into.stress[6 * j];
    const float* had = &d.stress[6 * j];
    EXPECT_EQ(got[0], had[1]) << j;
    EXPECT_EQ(got[1], had[0]) << j;
    EXPECT_EQ(got[2], had[2]) << j;
    EXPECT_EQ(got[3], -had[3]) << j;
    EXPECT_EQ(got[4], had[5]) << j;
    EXPECT_EQ(got[5], -had[4]) << j;
  }
}

TEST_F(ParticleRestartFile, FaultsStopBeforeAnythingIsPlaced) {
  Domain d = source();
  const std::string bytes = packed_state_file(d.v, 0.0, user_of);
  const std::string a = save("a.bin", bytes);
  // A record that is short: the radii lose one value.
  std::vector<std::string> r = records(bytes);
  r[7].resize(r[7].size() - 4);
  std::string cut;
  for (const std::string& rec : r) {
    const int32_t n = static_cast<int32_t>(rec.size());
    cut.append(reinterpret_cast<const char*>(&n), 4).append(rec).append(
        reinterpret_cast<const char*>(&n), 4);
  }
  const std::string short_file = save("short.bin", cut);
  // The sub-domain record of an undefined material.
  Domain unknown = source();
  unknown.ipart[11] = 4007;
  const std::string material = save("material.bin", packed_state_file(unknown.v, 0.0, user_of));
  // A sub-domain record whose particle count names more than the file holds.
  std::vector<std::string> big = records(bytes);
  const int32_t huge = 1 << 30;
  std::memcpy(big[22].data() + 12 * 4, &huge, 4);
  std::string counted;
  for (const std::string& rec : big) {
    const int32_t n = static_cast<int32_t>(rec.size());
    counted.append(reinterpret_cast<const char*>(&n), 4).append(rec).append(
        reinterpret_cast<const char*>(&n), 4);
  }
  const std::string overcounted = save("overcounted.bin", counted);

  struct Case {
    const char* what;
    std::string path;
    std::array<int64_t, 4> room;
    bool twice;
    StateFileCounts reserved;
    bool check_reserved;
    int32_t message;
    const char* text;
  } cases[] = {
      {"short record", short_file, {2, 1, 2, 2}, false, {}, false, 0, "radii"},
      {"too little room", a, {2, 1, 1, 2}, false, {}, false, 0, "soil particles (2)"},
      {"count changed", a, {2, 1, 2, 2}, false, {{2, 1, 2, 1}, 2, 0, 1, 0}, true, 0, "reserved 1"},
      {"same IDs twice", a, {4, 2, 4, 4}, true, {}, false, kMsgMultiplyDefinedSubdomain, "40"},
      {"undefined material", material, {2, 1, 2, 2}, false, {}, false,
       kMsgUndefinedSphMaterial, "70"},
      {"record counts too many", overcounted, {2, 1, 2, 2}, false, {}, false, 0,
       "sub-domain record 2 counts 1073741824"},
  };
  for (const Case& c : cases) {
    Domain into(c.room, 4, 2);
    ParticleReadState state = particle_read_start(into.v);
    if (c.twice) ASSERT_TRUE(read(c.path, into, state).ok()) << c.what;
    const std::vector<float> before = into.coord;
    const ParticleReadFault f =
        read(c.path, into, state, {}, c.check_reserved ? &c.reserved : nullptr);
    EXPECT_EQ(f.message, c.message) << c.what;
    EXPECT_NE(f.text.find(c.text), std::string::npos) << c.what << ": " << f.text;
    EXPECT_EQ(into.coord, before) << c.what;
  }
}

// One sub-domain per class, as a generating run makes them: air (ID 40), HE
// (7), soil (12) and SPH (30, one SPH set of material 3).
Domain one_kind_each() {
  Domain d({2, 1, 2, 2}, 4, 1);
  float x = 1.0f;
  for (auto* a : {&d.coord, &d.velo, &d.rad, &d.mass, &d.stress})
    for (float& value : *a) value = (x += 0.5f);
  d.subid = {40, 7, 12, 30};
  d.type = {1, 1, 2, 3, 3, 4, 4};
  d.id = {4, 4, 1, 2, 2, 3, 3};  // ascending list: 7, 12, 30, 40
  const int32_t ids[] = {40, 7, 12, 30}, slots[] = {2, 1, 2, 2};
  for (int e = 0; e < 4; ++e) {
    d.ipart[10 * e] = ids[e];
    d.ipart[10 * e + 1] = 1001 + e;
    d.ipart[10 * e + 2] = slots[e];
    d.title[100 * e] = "AHSP"[e];
  }
  d.isph[0] = 3, d.isph[2] = 1, d.isph[3] = 2;
  return d;
}

// Particles first..last of the list entry with the ID, walking the entries'
// slot counts from the first slot on (as the set-up's echo and the per
// sub-domain look-ups do).
std::pair<int64_t, int64_t> entry_range(const Domain& d, int32_t entries, int32_t id) {
  int64_t first = 1;
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t slots = d.ipart[static_cast<size_t>(10 * e + 2)];
    if (d.ipart[static_cast<size_t>(10 * e)] == id) return {first, first + slots - 1};
    first += slots;
  }
  return {0, -1};
}

TEST_F(ParticleRestartFile, TwoFilesOfEveryClassKeepListAndSetsOnTheirOwnParticles) {
  Domain d = one_kind_each();
  const std::string a = save("a.bin", packed_state_file(d.v, 0.0, user_of));
  Domain into({4, 2, 4, 4}, 8, 2);
  ParticleReadState state = particle_read_start(into.v);
  ASSERT_TRUE(read(a, into, state).ok());
  ReadTransform offset;
  offset.id_offset = 100;
  const ParticleReadFault second = read(a, into, state, offset);
  ASSERT_TRUE(second.ok()) << second.text;
  particle_read_order_entries(into.v, state);
  // Every entry's particles, counted from slot 1, carry the entry's ID.
  for (int32_t id : {40, 7, 12, 30, 140, 107, 112, 130}) {
    const auto [first, last] = entry_range(into, 8, id);
    ASSERT_LE(first, last) << id;
    for (int64_t b = first; b <= last; ++b)
      EXPECT_EQ(into.type[static_cast<size_t>(b - 1)], id) << "entry " << id << ", particle " << b;
  }
  // The titles moved with their records.
  for (int e = 0; e < 8; ++e)
    EXPECT_EQ(into.title[100 * e], "AHSP"[(into.ipart[10 * e] % 100 == 40)   ? 0
                                          : (into.ipart[10 * e] % 100 == 7)  ? 1
                                          : (into.ipart[10 * e] % 100 == 12) ? 2
                                                                             : 3])
        << e;
  // Each SPH set's range (within the SPH block, particles 11..14) holds the
  // particles of its own file.
  const int64_t sph_base = 10;
  for (int r = 0; r < 2; ++r) {
    const int32_t lo = into.isph[100 * r + 2], hi = into.isph[100 * r + 3];
    ASSERT_LE(lo, hi) << r;
    ASSERT_GE(lo, 1);
    ASSERT_LE(hi, 4);
    const int32_t expected = r == 0 ? 130 : 30;  // the second file stands in front
    for (int32_t l = lo; l <= hi; ++l)
      EXPECT_EQ(into.type[static_cast<size_t>(sph_base + l - 1)], expected) << "set " << r;
  }
}

TEST_F(ParticleRestartFile, SphSetRangeBeyondTheFilesParticlesIsRefused) {
  Domain d = one_kind_each();
  std::vector<std::string> r = records(packed_state_file(d.v, 0.0, user_of));
  ASSERT_EQ(r.size(), 24u);
  const int32_t last = 3;  // the file holds 2 SPH particles
  std::memcpy(r[21].data() + 3 * 4, &last, 4);
  std::string bytes;
  for (const std::string& rec : r) {
    const int32_t n = static_cast<int32_t>(rec.size());
    bytes.append(reinterpret_cast<const char*>(&n), 4).append(rec).append(
        reinterpret_cast<const char*>(&n), 4);
  }
  const std::string a = save("a.bin", bytes);
  Domain into({2, 1, 2, 2}, 4, 1);
  ParticleReadState state = particle_read_start(into.v);
  const std::vector<float> before = into.coord;
  const ParticleReadFault f = read(a, into, state);
  EXPECT_EQ(f.message, 0);
  EXPECT_NE(f.text.find("SPH set record 1"), std::string::npos) << f.text;
  EXPECT_EQ(into.coord, before);
}

// A file cut anywhere (at every record's end, inside its length markers and
// inside its data) is refused as a layout fault before anything is placed,
// or stops the run in the record reader with exit code 1; it never reads
// back as whole and never ends in a crash.
TEST_F(ParticleRestartFile, CutFileIsRefusedAtEveryRecord) {
  Domain d = source();
  const std::string bytes = packed_state_file(d.v, 0.0, user_of);
  std::vector<size_t> cuts;
  for (size_t at = 0; at < bytes.size();) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    const size_t end = at + 8 + static_cast<size_t>(n);
    for (size_t c : {at + 2, at + 4 + static_cast<size_t>(n) / 2, end - 2, end})
      if (c > 8 && c < bytes.size()) cuts.push_back(c);
    at = end;
  }
  ASSERT_GT(cuts.size(), 60u);
  for (size_t cut : cuts) {
    const std::string path = save("cut" + std::to_string(cut) + ".bin", bytes.substr(0, cut));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Domain into({2, 1, 2, 2}, 2, 1);
      ParticleReadState state = particle_read_start(into.v);
      const std::vector<float> before = into.coord;
      const ParticleReadFault f = read(path, into, state);
      _exit(f.ok() ? 0 : into.coord == before ? 3 : 4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "cut at byte " << cut << ": signal " << WTERMSIG(status);
    EXPECT_TRUE(WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 1)
        << "cut at byte " << cut << " of " << bytes.size() << ": exit " << WEXITSTATUS(status);
  }
}

TEST_F(ParticleRestartFile, KilledWriteLeavesNoFileUnderItsName) {
  const std::string path = (folder_ / "big.bin").string();
  const std::string bytes(size_t{1} << 30, 'x');
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write_whole_file(path, bytes);
    _exit(0);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(path + ".tmp") && !fs::exists(path) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // A kill that comes only after the rename (the writer outran a parent held
  // off its core) finds the file whole; a kill during the write leaves none.
  if (WIFSIGNALED(status))
    EXPECT_TRUE(!fs::exists(path) || fs::file_size(path) == bytes.size())
        << fs::file_size(path) << " of " << bytes.size() << " bytes under the name";
  // A write that cannot be made leaves nothing behind either.
  EXPECT_FALSE(write_whole_file((folder_ / "missing" / "x.bin").string(), "abc"));
  EXPECT_FALSE(fs::exists(folder_ / "missing" / "x.bin.tmp"));
}

}  // namespace
