// The damage read-out of the sensors on a block built in-process: a
// Johnson-Cook material with each kind of damage property, the point's damage
// and second variable written into its history.
#include <gtest/gtest.h>

#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "material_layout.h"
#include "materials/damage/damage.h"
#include "model/build/build_test_support.h"

namespace {

// The 2 x 2 x 2 hexahedron block of Johnson-Cook material 1 with `damage`
// (a damage property command with ID 3, or nothing).
std::string block_with_damage(const std::string& damage) {
  std::string deck = hexl_block_deck(2);
  deck.replace(deck.find("1, 0\n"), 5, "1, 1\n");
  deck.erase(deck.rfind("*END"));
  const std::string id = damage.empty() ? "0" : "3";
  return deck + "*MAT_JC\n1, 7850.0, 2.1e11, 0.3, " + id +
         "\n2.0e8, 0.0, 0.5, 0.0, 0.0, 293.0, 1800.0, 1.0\n" + damage + "*END\n";
}

struct Case {
  std::string property;
  double d, s;
  std::array<double, 3> expected;
};

class CollectDamage : public BuildTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Writes D and S of point 2 of element 5 (JC history: D at 4, S at 5).
  void set_point(double d, double s) {
    const int32_t e = 5, p = 2;
    const int32_t nsv = material_type_entry(number_of_state_variables_, 2);
    const int64_t base = db_at(class_arrays(kHexl).lochis, e) - 1 + int64_t{p - 1} * nsv;
    db_at(class_arrays(kHexl).history, base + damage_slot(2, 4)) = d;
    db_at(class_arrays(kHexl).history, base + damage_slot(2, 5)) = s;
  }
  std::array<double, 3> collect() {
    std::array<double, 3> v{-1, -1, -1};
    collect_damage_(5, kHexl, 2, v.data());
    return v;
  }
};

TEST_P(CollectDamage, RowOfTheModel) {
  const Case& c = GetParam();
  build_deck(block_with_damage(c.property));
  ASSERT_EQ(damage_slot(2, 4), 4);
  ASSERT_EQ(damage_slot(2, 5), 5);
  set_point(c.d, c.s);
  EXPECT_EQ(collect(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Models, CollectDamage,
    ::testing::Values(Case{"*PROP_DAMAGE_CL\n3, 1\n1.0e8\n", 0.3, 0.6, {0.6, 0.3, 0.6}},
                      Case{"*PROP_DAMAGE_CL\n3, 1\n1.0e8\n", 1.4, 0.2, {1.0, 1.0, 0.2}},
                      Case{"*PROP_DAMAGE_HC\n3, 1\n1.0, 0.5\n", 0.2, 1.7, {1.0, 0.2, 1.0}},
                      Case{"*PROP_DAMAGE_BRITTLE\n3, 1\n2.0e8\n", 0.3, 0.6, {0.6, 0.0, 0.6}},
                      Case{"*PROP_DAMAGE_BRITTLE\n3, 1\n2.0e8\n", 0.3, 1.6, {1.0, 0.0, 1.0}},
                      Case{"*PROP_DAMAGE_JC\n3, 1\n0.05, 0.2\n", 0.4, 0.9, {0.4, 0.4, 0.0}},
                      Case{"*PROP_DAMAGE_JC\n3, 1\n0.05, 0.2\n", 1.3, 0.9, {1.0, 1.0, 0.0}},
                      // No damage property: the damage column of the type (D at 4 for JC).
                      Case{"", 0.7, 0.9, {0.7, 0.0, 0.0}}));

// Types 31 and 51 report their own damage column whatever the damage model:
// the JC block is relabelled as each type with damage model 2 in its record.
TEST_F(CollectDamage, Types31And51ReadTheirDamageColumn) {
  build_deck(block_with_damage("*PROP_DAMAGE_CL\n3, 1\n1.0e8\n"));
  for (int32_t type : {31, 51}) {
    db_at(slot::ip_mat_type, 1) = type;
    ASSERT_EQ(db_at(slot::ip_mat_parm, 1 + 79), 2.0);
    const int32_t nsv = material_type_entry(number_of_state_variables_, type);
    const int64_t base = db_at(class_arrays(kHexl).lochis, 5) - 1;  // point 1
    ASSERT_LE(damage_slot(type, 1), 8);                             // within the JC point's history
    for (int32_t k = 1; k <= 8; ++k) db_at(class_arrays(kHexl).history, base + k) = 0.9;
    db_at(class_arrays(kHexl).history, base + damage_slot(type, 1)) = 0.35;
    std::array<double, 3> v{-1, -1, -1};
    collect_damage_(5, kHexl, 1, v.data());
    EXPECT_EQ(v, (std::array<double, 3>{0.35, 0.0, 0.0})) << "type " << type << ", nsv " << nsv;
  }
}

}  // namespace
