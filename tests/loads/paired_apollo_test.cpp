// The APOLLO coupling against a partner played by the wait entry: the send
// file read back against its layout, the answer turned into face pressures
// and nodal forces, the time window, the next exchange, and the faults.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "face_model.h"
#include "loads/apollo.h"
#include "support/scratch_run.h"

namespace {

// The file and its contents as 32-bit words.
std::vector<char> read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
float real_at(const std::vector<char>& b, size_t offset) {
  float v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}
int32_t int_at(const std::vector<char>& b, size_t offset) {
  int32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

// An answer: header (tA, dtA, L, n, count) and `values` pressures.
void write_answer(const std::filesystem::path& p, float ta, float dta, float length, int32_t n,
                  int32_t count, const std::vector<float>& values) {
  std::ofstream out(p, std::ios::binary);
  const float head[3] = {ta, dta, length};
  const int32_t counts[2] = {n, count};
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  out.write(reinterpret_cast<const char*>(counts), sizeof counts);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(4 * values.size()));
}

class PairedApollo : public FaceModel {
 protected:
  void SetUp() override {
    FaceModel::SetUp();
    // A short name: the deck names files in it on a card of limited width.
    folder =
        std::filesystem::temp_directory_path() / ("kestrom_apollo_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    remove_at_exit(folder);
    stem = folder / "x";
  }
  void TearDown() override {
    set_apollo_wait({});
    std::filesystem::remove_all(folder);
    FaceModel::TearDown();
  }
  // The two hexahedra of the face-load tests coupled on the end face x = 0
  // (face set 5) from 1 to 3 us with the given time-out.
  void setup(double timeout, double kestrom_step = 0.0) {
    std::ifstream in(std::string(KESTROM_TEST_SOURCE_DIR) + "/decks/face_loads/face_block.k");
    std::stringstream text;
    text << in.rdbuf();
    std::string deck = text.str();
    const std::string include = "*INCLUDE\nload.k\n";
    std::ostringstream command;
    command << "*COUPLING_APOLLO\n"
            << stem.string() << "\n3, 5, 2, 1.0e-6, 3.0e-6, " << timeout << ", 0.0, "
            << kestrom_step << "\n";
    deck.replace(deck.find(include), include.size(), command.str());
    build(deck);
    const int64_t f = ig(kFaceCount);
    ensure_array(slot::ip_apollo_idata, 100);
    ensure_array(slot::ip_apollo_rdata, 100);
    ensure_array(slot::ip_apollo_faces, f);
    ensure_array(slot::ip_apollo_t2f, 2 * f);
    ensure_array(slot::ip_apollo_pressure, f);
    const int64_t chars = db_view(slot::ip_apollo_file).size();
    if (chars < 160) db_expand(slot::ip_apollo_file, 160 - chars);
    init_apollo_();
    end_face = face_with({1, 4, 10, 7});
  }
  static std::array<double, 3> total_force() {
    std::array<double, 3> sum{};
    for (int64_t k = 0; k < ig(kNodeCount); ++k)
      for (int d = 0; d < 3; ++d) sum[d] += db_at(slot::ip_node_eforce, 3 * k + d + 1);
    return sum;
  }
  static void clear_forces() {
    for (int64_t k = 1; k <= 3LL * ig(kNodeCount); ++k) db_at(slot::ip_node_eforce, k) = 0.0;
  }
  std::filesystem::path folder, stem;
  int32_t end_face = 0;
};

TEST_F(PairedApollo, ExchangeSendsTheFaceAndAppliesTheAnsweredPressure) {
  setup(5.0);
  std::vector<char> sent;
  int calls = 0;
  set_apollo_wait([&] {
    ++calls;
    sent = read_bytes(stem.string() + ".fsi");
    write_answer(stem.string() + ".pre", 1.0e-6f, 1.0e-6f, 1.0f, 1, 2, {1.0e5f, 1.0e5f});
  });
  // Before the window: no exchange, no force.
  rg(kCurrentTime) = 0.5e-6;
  apollo_exchange_();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(total_force()[0], 0.0);
  // In the window: one quadrilateral, two triangles.
  rg(kCurrentTime) = 1.0e-6;
  apollo_exchange_();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(sent.size(), 24u + 88u * 2u);
  EXPECT_EQ(real_at(sent, 0), 1.0e-6f);
  EXPECT_EQ(real_at(sent, 4), 1.0e-6f);
  EXPECT_EQ(real_at(sent, 8), 0.0f);
  EXPECT_EQ(real_at(sent, 12), 0.0f);
  EXPECT_EQ(int_at(sent, 16), 2);
  EXPECT_EQ(int_at(sent, 20), 2);
  for (size_t k = 0; k < 2; ++k) {
    const size_t b = 24 + 88 * k;
    EXPECT_NEAR(real_at(sent, b), -1.0f, 1e-6f) << k;  // outward normal of the end face
    EXPECT_NEAR(real_at(sent, b + 4), 0.0f, 1e-6f) << k;
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(real_at(sent, b + 12 + 12 * c), 0.0f) << k;
    EXPECT_EQ(int_at(sent, b + 84), 0) << k;
  }
  EXPECT_FALSE(std::filesystem::exists(stem.string() + ".pre"));
  EXPECT_NEAR(db_at(slot::ip_apollo_pressure, end_face), 1.0e5, 1.0);
  // p A along the inward normal, times the weight sum of the rule.
  const std::array<double, 3> f = total_force();
  EXPECT_NEAR(f[0], 1.0e5 * 1.0e-4, 1e-3);
  EXPECT_NEAR(f[1], 0.0, 1e-9);
  EXPECT_NEAR(f[2], 0.0, 1e-9);
  // Next exchange: max(tA + dtA, t + min(dt, n dtA, L / speed)).
  EXPECT_NEAR(db_at(slot::ip_apollo_rdata, 3), 2.0e-6, 1e-12);
  EXPECT_NEAR(db_at(slot::ip_apollo_rdata, 5), 1.0e-6, 1e-12);
  // Before the next exchange time and after the window: the last pressures.
  for (double t : {1.5e-6, 4.0e-6}) {
    clear_forces();
    rg(kCurrentTime) = t;
    apollo_exchange_();
    EXPECT_EQ(calls, 1) << t;
    EXPECT_NEAR(total_force()[0], 10.0, 1e-3) << t;
  }
}

TEST_F(PairedApollo, ShortAnswerIsAwaitedUntilWhole) {
  setup(5.0);
  int calls = 0;
  set_apollo_wait([&] {
    ++calls;
    if (calls == 1)
      write_answer(stem.string() + ".pre", 1.0e-6f, 1.0e-6f, 1.0f, 1, 2, {3.0e5f});
    else
      write_answer(stem.string() + ".pre", 1.0e-6f, 1.0e-6f, 1.0f, 1, 2, {2.0e5f, 2.0e5f});
  });
  rg(kCurrentTime) = 1.0e-6;
  apollo_exchange_();
  EXPECT_EQ(calls, 2);
  EXPECT_NEAR(db_at(slot::ip_apollo_pressure, end_face), 2.0e5, 1.0);
}

TEST_F(PairedApollo, StaleAnswerIsRemovedBeforeTheExchange) {
  setup(5.0);
  write_answer(stem.string() + ".pre", 0.0f, 1.0f, 1.0f, 1, 2, {9.0e9f, 9.0e9f});
  set_apollo_wait([&] {
    if (!std::filesystem::exists(stem.string() + ".pre"))
      write_answer(stem.string() + ".pre", 1.0e-6f, 1.0e-6f, 1.0f, 1, 2, {1.0e5f, 1.0e5f});
  });
  rg(kCurrentTime) = 1.0e-6;
  apollo_exchange_();
  EXPECT_NEAR(db_at(slot::ip_apollo_pressure, end_face), 1.0e5, 1.0);
}

TEST_F(PairedApollo, AtTheStartTimeTheLargerStepIsSent) {
  setup(5.0, 4.0e-6);
  rg(kStartTime) = 1.0e-6;
  std::vector<char> sent;
  set_apollo_wait([&] {
    sent = read_bytes(stem.string() + ".fsi");
    write_answer(stem.string() + ".pre", 1.0e-6f, 1.0e-6f, 1.0f, 1, 2, {1.0f, 1.0f});
  });
  rg(kCurrentTime) = 1.0e-6;
  apollo_exchange_();
  ASSERT_GE(sent.size(), 8u);
  EXPECT_EQ(real_at(sent, 4), 4.0e-6f);
}

TEST_F(PairedApollo, HistoryRowHoldsTheResultantAndThePressures) {
  setup(5.0);
  const std::filesystem::path history = folder / "apollo.out";
  ASSERT_TRUE(unit_open(kUnitApollo, history.string(), UnitMode::kWrite));
  ig(kLogFilesFlag) = 1;
  rg(kAsciiInterval) = 1.0e-6;
  rg(kAsciiAccumulator) = 1.0e-6;
  set_apollo_wait([&] {
    write_answer(stem.string() + ".pre", 1.0e-6f, 1.0e-6f, 1.0f, 1, 2, {1.0e5f, 1.0e5f});
  });
  rg(kCurrentTime) = 1.0e-6;
  apollo_exchange_();
  unit_close(kUnitApollo);
  ig(kLogFilesFlag) = 0;
  std::ifstream in(history);
  double t, fx, fy, fz, average, maximum, area;
  ASSERT_TRUE(in >> t >> fx >> fy >> fz >> average >> maximum >> area);
  EXPECT_DOUBLE_EQ(t, 1.0e-6);
  // The resultant is p A along the outward normal of the face.
  EXPECT_NEAR(fx, -10.0, 1e-3);
  EXPECT_EQ(fy, 0.0);
  EXPECT_EQ(fz, 0.0);
  EXPECT_NEAR(average, 1.0e5, 1.0);
  EXPECT_NEAR(maximum, 1.0e5, 1.0);
  EXPECT_NEAR(area, 1.0e-4, 1e-9);
}

using PairedApolloDeath = PairedApollo;

TEST_F(PairedApolloDeath, MismatchAndTimeOutStopWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setup(0.0);
  rg(kCurrentTime) = 1.0e-6;
  EXPECT_STOP_SAYING(
      {
        set_apollo_wait([&] {
          write_answer(stem.string() + ".pre", 1.0e-6f, 1.0e-6f, 1.0f, 1, 3, {1.0f, 1.0f, 1.0f});
        });
        apollo_exchange_();
      },
      "Mismatch in triangle count KESTROM/APOLLO");
  EXPECT_STOP_SAYING(
      {
        set_apollo_wait([] {});
        apollo_exchange_();
      },
      "Waiting for APOLLO at time");
}

// A send file that can not be written (here: its folder is missing) ends the
// run on the write fault, naming the file the peer reads.
TEST_F(PairedApolloDeath, FailedSendWriteStopsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  stem = folder / "missing" / "x";
  setup(5.0);
  rg(kCurrentTime) = 1.0e-6;
  EXPECT_STOP_SAYING(apollo_exchange_(),
                     "Error: Unable to write data to disk\\.\n.*File: .*/missing/x\\.fsi \\(No "
                     "such file or directory\\)");
}

}  // namespace
