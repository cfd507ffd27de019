// The point pass reports a contact ID given to two CONTACT commands, at the
// later command.
#include <gtest/gtest.h>

#include <vector>

#include "database.h"
#include "globals.h"
#include "input/reader_test_support.h"
#include "model/build/build_setup_services.h"

namespace {

class ContactIdTest : public ReaderTest {
 protected:
  // The deck's CONTACT commands with their IDs in the contact records, as
  // the command reader leaves them, and no triangle yet.
  void contacts(const std::vector<int32_t>& ids) {
    std::string deck = "*KEYWORD\n";
    for (int32_t id : ids) deck += "*CONTACT\n" + std::to_string(id) + ", 2, 0\n6, 1, 6, 1, 0.1\n";
    read_text(deck + "*END\n");
    ig(kContactCount) = static_cast<int32_t>(ids.size());
    ig(kContactTriangleCount) = 0;
    db_expand(slot::ip_csup_idat, 100LL * static_cast<int64_t>(ids.size()));
    for (size_t k = 0; k < ids.size(); ++k) db_at(slot::ip_csup_idat, 100LL * k + 1) = ids[k];
  }
  static void first_pass() {
    int64_t points = -1;
    init_csup_2_(1, {}, points);
  }
};
using ContactIdDeathTest = ContactIdTest;

TEST_F(ContactIdDeathTest, RepeatedIdStopsAtTheLaterCommand) {
  // The third command (its first card on line 9) repeats the first one's ID.
  contacts({7, 9, 7});
  EXPECT_STOP_SAYING(first_pass(),
                     "Error in command \\*CONTACT at line 9,1 in file .*deck\\.k.*"
                     "Multiply defined contact ID");
}

TEST_F(ContactIdDeathTest, EveryCommandIsCompared) {
  contacts({1, 2, 3, 4, 2});
  EXPECT_STOP_SAYING(first_pass(), "at line 15,1 in file .*Multiply defined contact ID");
}

TEST_F(ContactIdTest, DistinctIdsPass) {
  contacts({7, 9, 8});
  int64_t points = -1;
  init_csup_2_(1, {}, points);
  EXPECT_EQ(points, 0);
}

}  // namespace
