// The blast pressure export's condensation, on face records filled as the
// particle contacts fill them: smoothing, classes, pulse curves and both file
// forms.
#include "output/blast_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output_entry.h"
#include "support/scratch_run.h"

namespace {

using blast_export::Face;
using blast_export::Load;
using blast_export::Settings;

// A row of unit faces along x facing +z, neighbours of each other.
std::vector<Face> row_of_faces(int count) {
  std::vector<Face> faces(static_cast<size_t>(count));
  for (int f = 0; f < count; ++f) {
    Face& face = faces[static_cast<size_t>(f)];
    face.area = 1.0;
    face.centre = {f + 0.5, 0.5, 0.0};
    face.normal = {0.0, 0.0, 1.0};
    face.neighbours = {f > 0 ? f : 0, f + 1 < count ? f + 2 : 0, 0, 0};
    face.corners = {10 * f + 1, 10 * f + 2, 10 * f + 3, 10 * f + 4};
    face.element = 100 + f;
  }
  return faces;
}

// Impulse (word 2, as the contacts leave it: minus the momentum given),
// peak time and peak pressure of each face.
std::vector<double> records(const std::vector<std::array<double, 3>>& values) {
  std::vector<double> r(10 * values.size(), 0.0);
  for (size_t f = 0; f < values.size(); ++f) {
    r[10 * f + 1] = values[f][0];
    r[10 * f + 2] = values[f][1];
    r[10 * f + 3] = values[f][2];
  }
  return r;
}

double curve_integral(const Load& l) {
  double sum = 0.0;
  for (size_t k = 1; k < l.curve.size(); ++k)
    sum += 0.5 * (l.curve[k][1] + l.curve[k - 1][1]) * (l.curve[k][0] - l.curve[k - 1][0]);
  return sum;
}

TEST(BlastExport, EachPulseCarriesItsClassImpulse) {
  const std::vector<Face> faces = row_of_faces(4);
  std::vector<int32_t> flags = {1, 1, 1, 1};
  std::vector<double> r =
      records({{-2.0, 1e-3, 5e5}, {-4.0, 2e-3, 8e5}, {-6.0, 3e-3, 1e6}, {-1.0, 4e-3, 2e5}});
  Settings s;
  s.classes = 3;
  s.radius = 0.0;  // every face alone
  const std::vector<Load> loads = blast_export::condense(s, faces, flags, r);
  ASSERT_FALSE(loads.empty());
  double total = 0.0;
  const double tmin = 1e-3;
  for (const Load& l : loads) {
    const double shifted = l.peak_time - 0.99 * tmin;
    const double end = shifted + 0.001 * tmin + 2.0 * std::abs(l.impulse) / l.pressure;
    const double rise = std::min(shifted, 0.01 * (end - shifted));
    EXPECT_NEAR(curve_integral(l),
                std::abs(l.impulse) + 0.5 * l.pressure * (0.001 * tmin + rise / 2),
                1e-12 * std::abs(l.impulse));
    double area = 0.0;
    for (size_t f = 0; f < faces.size(); ++f)
      if (flags[f] == l.cls) area += faces[f].area;
    total += l.impulse * area;
  }
  // The class impulses add up to the fed impulse.
  EXPECT_NEAR(total, -13.0, 0.05 * 13.0);
  // The earliest peak shifts to a hundredth of itself.
  for (const Load& l : loads)
    if (l.peak_time == tmin) EXPECT_NEAR(0.5 * (l.curve[1][0] + l.curve[2][0]), 0.01 * tmin, 1e-18);
  for (size_t k = 0; k < loads.size(); ++k) EXPECT_EQ(loads[k].number, static_cast<int32_t>(k + 1));
}

// Smoothing over neighbours that face the same way and lie within the radius:
// impulse per area and impulse-weighted peaks of the neighbourhood.
TEST(BlastExport, SmoothingAveragesOverTheNeighbourhood) {
  std::vector<Face> faces = row_of_faces(3);
  faces[2].normal = {1.0, 0.0, 0.0};  // turned away: never joins
  std::vector<int32_t> flags = {1, 1, 1};
  std::vector<double> r = records({{-2.0, 1e-3, 1e5}, {-6.0, 3e-3, 3e5}, {-8.0, 5e-3, 7e5}});
  Settings s;
  s.classes = 1;
  s.radius = 1.5;
  blast_export::condense(s, faces, flags, r);
  // Face 1 with face 2: impulse per area -4, times weighted by |I|.
  EXPECT_DOUBLE_EQ(r[1], -4.0);
  EXPECT_DOUBLE_EQ(r[2], (2.0 * 1e-3 + 6.0 * 3e-3) / 8.0);
  EXPECT_DOUBLE_EQ(r[3], (2.0 * 1e5 + 6.0 * 3e5) / 8.0);
  // Face 3 alone.
  EXPECT_DOUBLE_EQ(r[21], -8.0);
}

// One face: both ranges are empty, and the face goes to class 1 of each axis.
// A face without impulse joins no load. Classes that stay empty are skipped
// and the loads keep consecutive numbers.
TEST(BlastExport, DegenerateRangesAndFacesWithoutImpulse) {
  const std::vector<Face> faces = row_of_faces(2);
  std::vector<int32_t> flags = {1, 1};
  std::vector<double> r = records({{3.0, 2e-3, 4e5}, {0.0, 0.0, 0.0}});
  Settings s;
  s.classes = 5;
  s.radius = 0.0;
  const std::vector<Load> loads = blast_export::condense(s, faces, flags, r);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].cls, 1);
  EXPECT_EQ(loads[0].number, 1);
  EXPECT_EQ(flags, (std::vector<int32_t>{1, 0}));
  EXPECT_GT(loads[0].impulse, 0.0);
}

TEST(BlastExport, KeywordAndCardFormsExactly) {
  const std::vector<Face> faces = row_of_faces(2);
  std::vector<int32_t> flags = {1, 1};
  std::vector<double> r = records({{-1.0, 1e-3, 2e5}, {0.0, 0.0, 0.0}});
  Settings s;
  s.classes = 1;
  const std::vector<Load> loads = blast_export::condense(s, faces, flags, r);
  ASSERT_EQ(loads.size(), 1u);
  // I = -1, P = 2e5, tmin = T = 1e-3: T' = 1e-5, T_end = 1e-5 + 1e-6 + 1e-5,
  // rise min(1e-5, 1.1e-7) = 1.1e-7.
  EXPECT_EQ(blast_export::export_text(s, faces, flags, loads),
            "*LOAD_PRESSURE\n"
            "FS,   1,   1, -1.0\n"
            "*CURVE\n"
            "         1\n"
            " 0.000E+00, 0.000E+00\n"
            " 0.995E-05, 0.000E+00\n"
            " 0.101E-04, 0.200E+06\n"
            " 0.210E-04, 0.000E+00\n"
            " 0.100E+01, 0.000E+00\n"
            "*SET_FACE\n"
            "         1\n"
            "         1         2         3         4\n"
            "*END\n");
  s.form = 0;
  const std::string ruler =
      "#---5---10----5---20----5---30----5---40----5---50----5---60----5---70----5---80\n";
  EXPECT_EQ(blast_export::export_text(s, faces, flags, loads),
            ruler + "GROUP / 'blast_load1'" + std::string(59, ' ') + "\n" +
                "        ELE              100\n"
                "        END\n"
                "PREFA /        1       0    -1.0\n"
                "NAMEblast_load1    \n"
                "        GRP  'blast_load1'" +
                std::string(54, ' ') + "\n" + "        END" + std::string(69, ' ') + "\n" +
                "#          IDFUN    NPTS   SCALX   SCALY  SHIFTX  SHIFTY IFLMEAS   ICOMP        \n"
                "FUNCT /        1\n"
                "NAMEblast_load1    " +
                std::string(61, ' ') + "\n" +
                "                     0.000000000     0.000000000\n"
                "                     0.000009945     0.000000000\n"
                "                     0.000010055200000.000000000\n"
                "                     0.000021000     0.000000000\n"
                "                     1.000000000     0.000000000\n"
                "                END\n" +
                ruler);
  s.form = 2;
  EXPECT_EQ(blast_export::export_text(s, faces, flags, {}), "");
  s.form = 1;
  EXPECT_EQ(blast_export::export_text(s, faces, flags, {}), "*END\n");
}

}  // namespace

namespace {

// The sampling during the run: only after a whole interval since the last
// sample; the peak mean pressure is the impulse gained over the time since
// then per face area, kept with its time while it grows.
class BlastSampling : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = make_test_folder("blast_sampling");
    start_scratch_run(folder_, 1000);
    ig(kFaceCount) = 2;
    db_expand(slot::ip_face_area, 2);
    db_at(slot::ip_face_area, 1) = 2.0;
    db_at(slot::ip_face_area, 2) = 1.0;
    db_expand(slot::ip_blastexp_iface, 2);
    db_at(slot::ip_blastexp_iface, 1) = 1;  // face 2 is not exported
    db_expand(slot::ip_blastexp_rface, 20);
    db_expand(slot::ip_blastexp_rdata, 100);
    db_at(slot::ip_blastexp_rdata, 1) = 0.125;
  }
  void TearDown() override { end_scratch_run(folder_); }
  void feed(double time, double impulse) {
    rg(kCurrentTime) = time;
    db_at(slot::ip_blastexp_rface, 2) -= impulse;
    db_at(slot::ip_blastexp_rface, 12) -= impulse;
    blast_export_function_update_();
  }
  double word(int f, int w) { return db_at(slot::ip_blastexp_rface, 10 * (f - 1) + w); }
  std::filesystem::path folder_;
};

TEST_F(BlastSampling, PeakMeanPressureOverWholeIntervals) {
  feed(0.0625, 1.0);  // before a whole interval: no sample
  EXPECT_EQ(word(1, 4), 0.0);
  EXPECT_EQ(word(1, 1), 0.0);
  feed(0.125, 1.0);  // 2 over 0.125 s on 2 m^2
  EXPECT_DOUBLE_EQ(word(1, 4), 8.0);
  EXPECT_DOUBLE_EQ(word(1, 3), 0.125);
  EXPECT_DOUBLE_EQ(word(1, 1), -2.0);
  feed(0.3125, 1.0);  // 1 over 0.1875 s: lower, the peak stays
  EXPECT_DOUBLE_EQ(word(1, 4), 8.0);
  EXPECT_DOUBLE_EQ(word(1, 3), 0.125);
  feed(0.4375, 4.0);  // 4 over 0.125 s: 16
  EXPECT_DOUBLE_EQ(word(1, 4), 16.0);
  EXPECT_DOUBLE_EQ(word(1, 3), 0.4375);
  EXPECT_EQ(word(2, 4), 0.0);  // not exported
  EXPECT_DOUBLE_EQ(db_at(slot::ip_blastexp_rdata, 2), 0.4375);
}

TEST_F(BlastSampling, RunEndingAtItsStartWritesNothing) {
  rg(kStartTime) = 0.0;
  rg(kCurrentTime) = 0.0;
  std::filesystem::remove("blast_export.inc");
  blast_export_function_sort_();
  EXPECT_FALSE(std::filesystem::exists("blast_export.inc"));
}

}  // namespace
