// The crack list: per node, the integration points of crack-capable
// elements that meet there, so that a crack found at one point can be
// carried to the elements around the same node (node splitting reads it).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// Material types whose elements are listed (MMC).
inline constexpr int32_t kCrackMaterialType = 53;

// Point data the crack check reads and writes, by (element, class, point).
struct CrackPointAccess {
  std::function<double(int32_t, int32_t, int32_t)> damage;
  std::function<void(int32_t, int32_t, int32_t, double*)> stress;  // six components
  std::function<void(int32_t, int32_t, int32_t, double*)> position;
  std::function<void(int32_t, int32_t, int32_t)> set_crack_flag;
  std::function<int32_t(int32_t, int32_t)> user_id;
};

// Points flagged around a cracked point, per class (tetl ... pric).
inline constexpr int32_t kCrackFlaggedPoints[10] = {0, 0, 3, 2, 8, 5, 15, 2, 2, 6};

// For every listed node and each of its entries (element, class, point, 0)
// whose damage is at least 1 and whose element (flags: two words per
// element user ID, the first 1 once flagged) is not flagged yet: flags the
// element and, when other points of the element lie on both sides of the
// plane through the point normal to its largest principal stress, sets the
// crack flag of the points nearest to that plane. The other entries of a
// node with a newly flagged element then get the crack flag too.
void check_damage_and_set_crack_flag_1_(std::span<const int32_t> idata,
                                        std::span<const int32_t> ptr, std::span<const int32_t> list,
                                        std::span<int32_t> flags, const CrackPointAccess& access);
// The same on the model's crack list; nothing calls it until node splitting
// exists.
void check_damage_and_set_crack_flag_();
