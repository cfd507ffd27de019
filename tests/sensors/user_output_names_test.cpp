// File names and row formats of the user outputs.
#include <gtest/gtest.h>

#include "output/histories/user_outputs.h"

namespace {

TEST(UserOutputNames, TitlesBecomeNamesInsideTheFolder) {
  struct Case {
    const char* folder;
    const char* title;
    int32_t id;
    const char* name;
  };
  // Only the title is rewritten, the folder keeps its slash: each dot or slash becomes one "_", so
  // "../../" gives six. The nine-digit id comes out as eight asterisks, as in an overflowing
  // Fortran integer field.
  const Case cases[] = {
      {"res/", "blast.test", 12, "res/blast_test_12.out"},
      {"", "  plate  ", 7, "plate_7.out"},
      {"", "", 5, "_5.out"},
      {"out/", "../../etc/x", 1, "out/______etc_x_1.out"},
      {"", "/abs", 2, "_abs_2.out"},
      {"", "big", 123456789, "big_********.out"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(user_output_file_name(c.folder, c.title, c.id), c.name) << c.title;
}

// Collections keep their dots; a slash still becomes "_".
TEST(UserOutputNames, CollectionBaseNames) {
  EXPECT_EQ(user_collection_base_name("res/", "  a.b  ", 3), "res/a.b_3");
  // No extension is added here, and the id follows the last "_" even when the title is empty.
  EXPECT_EQ(user_collection_base_name("", "../x", 12), ".._x_12");
  EXPECT_EQ(user_collection_base_name("", "", 1), "_1");
}

// The count is right-aligned in three columns, so 4 gets two leading blanks and 101 none.
TEST(UserOutputNames, RowFormatCarriesTheValueCount) {
  EXPECT_EQ(user_output_row_format(4), "(  4e13.5)");
  EXPECT_EQ(user_output_row_format(1), "(  1e13.5)");
  EXPECT_EQ(user_output_row_format(101), "(101e13.5)");
}

}  // namespace
