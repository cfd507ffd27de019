// Node stacks through the sheet for every element class that carries a
// forming direction. Each table lists, per stack, the local node positions
// from the face 2d - 1 side (prisms: face 4) to the face 2d side (face 5);
// together the stacks of one direction hold every node of the element once.
#include <algorithm>

#include "element_classes.h"
#include "sheet_forming.h"

namespace {

// Linear hexahedron, per direction: four stacks (first, last).
constexpr int32_t ihexl_thickness_node[3][8] = {
    {1, 2, 5, 6, 8, 7, 4, 3}, {1, 4, 2, 3, 6, 7, 5, 8}, {1, 5, 4, 8, 3, 7, 2, 6}};
// Prisms ignore the direction: the stacks run from face 4 to face 5.
constexpr int32_t ipril_thickness_node[6] = {1, 4, 2, 3, 5, 6};
constexpr int32_t ipriq_thickness_node[18] = {1, 10, 4, 12, 18, 15, 5, 11, 6,
                                              7, 16, 9, 13, 17, 14, 2, 8,  3};
constexpr int32_t ipric_thickness_node[40] = {
    1,  14, 13, 4,  7,  25, 26, 12, 8,  28, 27, 11, 2,  9,  10, 3,  17, 36, 35, 23,
    37, 39, 40, 38, 19, 29, 30, 21, 18, 33, 34, 24, 20, 32, 31, 22, 5,  15, 16, 6};

// Nodes per stack: 2 linear, 3 quadratic, 4 cubic.
int32_t stack_length(int32_t cls) {
  switch (cls) {
    case kHexl:
    case kPril:
      return 2;
    case kHexq:
    case kPriq:
      return 3;
    case kHexc:
    case kPric:
      return 4;
    default:
      return 0;
  }
}

const int32_t* stack_table(int32_t cls, int32_t d) {
  const int32_t row = std::clamp(d, 1, 3) - 1;
  switch (cls) {
    case kHexl:
      return ihexl_thickness_node[row];
    case kHexq:
      return ihexq_thickness_node[row];
    case kHexc:
      return ihexc_thickness_node[row];
    case kPril:
      return ipril_thickness_node;
    case kPriq:
      return ipriq_thickness_node;
    case kPric:
      return ipric_thickness_node;
    default:
      return nullptr;
  }
}

}  // namespace

const int32_t ihexq_thickness_node[3][27] = {{1,  9,  2,  12, 25, 10, 4, 11, 3,  17, 23, 18, 21, 27,
                                              22, 20, 24, 19, 5,  13, 6, 16, 26, 14, 8,  15, 7},
                                             {1,  12, 4,  9,  25, 11, 2, 10, 3,  17, 21, 20, 23, 27,
                                              24, 18, 22, 19, 5,  16, 8, 13, 26, 15, 6,  14, 7},
                                             {1,  17, 5,  9,  23, 13, 2, 18, 6,  12, 21, 16, 25, 27,
                                              26, 10, 22, 14, 4,  20, 8, 11, 24, 15, 3,  19, 7}};

const int32_t ihexc_thickness_node[3][64] = {
    {1,  9,  10, 2,  25, 41, 42, 27, 26, 44, 43, 28, 5,  17, 18, 6,  16, 49, 52, 11, 33, 57,
     58, 37, 34, 61, 62, 40, 24, 53, 54, 19, 15, 50, 51, 12, 36, 60, 59, 38, 35, 64, 63, 39,
     23, 56, 55, 20, 4,  14, 13, 3,  31, 45, 48, 29, 32, 46, 47, 30, 8,  22, 21, 7},
    {1,  16, 15, 4,  25, 33, 36, 31, 26, 34, 35, 32, 5,  24, 23, 8,  9,  49, 50, 14, 41, 57,
     60, 45, 44, 61, 64, 46, 17, 53, 56, 22, 10, 52, 51, 13, 42, 58, 59, 48, 43, 62, 63, 47,
     18, 54, 55, 21, 2,  11, 12, 3,  27, 37, 38, 29, 28, 40, 39, 30, 6,  19, 20, 7},
    {1,  25, 26, 5,  9,  41, 44, 17, 10, 42, 43, 18, 2,  27, 28, 6,  16, 33, 34, 24, 49, 57,
     61, 53, 52, 58, 62, 54, 11, 37, 40, 19, 15, 36, 35, 23, 50, 60, 64, 56, 51, 59, 63, 55,
     12, 38, 39, 20, 4,  31, 32, 8,  14, 45, 46, 22, 13, 48, 47, 21, 3,  29, 30, 7}};

slot::I forming_dir_slot(int32_t cls) {
  switch (cls) {
    case kHexl:
      return slot::ip_hexl_forming_dir;
    case kHexq:
      return slot::ip_hexq_forming_dir;
    case kHexc:
      return slot::ip_hexc_forming_dir;
    case kPril:
      return slot::ip_pril_forming_dir;
    case kPriq:
      return slot::ip_priq_forming_dir;
    default:
      return slot::ip_pric_forming_dir;
  }
}

int32_t forming_stack_count(int32_t cls) {
  const int32_t length = stack_length(cls);
  return length == 0 ? 0 : kClassNodes[cls] / length;
}

void element_thickness_node_(int32_t cls, int32_t d, std::span<const int32_t> nodes,
                             std::span<int32_t, 64> stacks) {
  std::fill(stacks.begin(), stacks.end(), 0);
  const int32_t* table = stack_table(cls, d);
  if (table == nullptr) return;
  const int32_t length = stack_length(cls), count = forming_stack_count(cls);
  // Slots: first, middle 1, middle 2, last; a quadratic stack leaves slot 3 empty.
  constexpr int32_t kSlots[3][4] = {{0, 3, -1, -1}, {0, 1, 3, -1}, {0, 1, 2, 3}};
  const int32_t* slots = kSlots[length - 2];
  for (int32_t s = 0; s < count; ++s)
    for (int32_t k = 0; k < length; ++k) {
      const int32_t local = table[s * length + k];
      stacks[static_cast<size_t>(4 * s + slots[k])] = nodes[static_cast<size_t>(local - 1)];
    }
}
