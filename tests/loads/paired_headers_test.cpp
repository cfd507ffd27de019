// The header catalogue of the contact, connector and load result files: each
// file has its stream, its column records and a title box whose rulers frame
// its title line.
#include <gtest/gtest.h>

#include <string_view>

#include "output/histories/result_files.h"

namespace {

struct HeaderCase {
  std::string_view name;
  int32_t stream;
  size_t columns;
  std::string_view second_column;
};

TEST(PairedHeaders, EveryFileOfTheCatalogueHasItsHeader) {
  const HeaderCase cases[] = {
      {"sph_contact.out", 111, 9, "#$ SPH contact id"},
      {"spr.out", 112, 12, "#$ SPR id"},
      {"spring.out", 113, 5, "#$ Spring id"},
      {"merge.out", 114, 10, "#$ Merge interface id"},
      {"rigid_body_joint.out", 117, 21, ""},
      {"spot_weld.out", 137, 9, ""},
      {"glue_line.out", 138, 9, ""},
      {"glue_surface.out", 135, 10, ""},
      {"damper.out", 145, 9, ""},
      {"bolt_force.out", 160, 9, ""},
      {"rebar.out", 124, 7, ""},
      {"load_force.out", 133, 7, "#$ Command id"},
      {"load_pressure.out", 134, 8, "#$ Command id"},
      {"load_thermal_surface.out", 141, 5, ""},
      {"load_thermal_body.out", 147, 4, ""},
      {"force_interact.out", 146, 7, "#$ ID"},
      {"load_pressure_sph.out", 162, 13, "#$ id"},
      {"load_em_cable.out", 164, 5, "#$ id"},
      {"apollo.out", 153, 7, "#! Force X-component"},
      {"undex.out", 154, 14, "#$ Command ID"},
  };
  for (const HeaderCase& c : cases) {
    const result_files::FileHeader* h = result_files::file_header(c.name);
    ASSERT_NE(h, nullptr) << c.name;
    EXPECT_EQ(h->stream, c.stream) << c.name;
    EXPECT_EQ(h->columns.size(), c.columns) << c.name;
    EXPECT_EQ(h->columns[0].text, "#. Time") << c.name;
    if (!c.second_column.empty()) EXPECT_EQ(h->columns[1].text, c.second_column) << c.name;
    // The last record is the ruler; the title line above it has its width.
    const size_t n = h->title_box.size();
    ASSERT_GE(n, 3u) << c.name;
    EXPECT_EQ(h->title_box[n - 1].substr(0, 14), "#------------|") << c.name;
    EXPECT_EQ(h->title_box[n - 2].size(), h->title_box[n - 1].size()) << c.name;
  }
  // The spring file's title line names its columns in the order of its
  // column records and rows: total force, then damping force.
  const result_files::FileHeader* spring = result_files::file_header("spring.out");
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->columns[3].text, "#! Total force");
  EXPECT_EQ(spring->columns[4].text, "#! Damping force");
  EXPECT_EQ(spring->title_box[2],
            "#    time    |   id    | elongation |    ftot    |   fdamp    |");
  EXPECT_EQ(spring->title_box[0].size(), 50u);
}

}  // namespace
