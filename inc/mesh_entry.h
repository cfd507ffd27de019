// Entry points of cracks, element activation, petrify, trimming and
// springback that the time loop and the acceleration step call.
#pragma once

#include <cstdint>
#include <span>

// ---- Cracks, element splitting and activation --------------------------------
void activate_element_();
// Failure state of switched-off activation groups: 1 before a group of stages,
// 2 after it.
void activate_element_set_fail_flag_(int32_t mode);
// Stress scaling of activating elements: 2 divides the stresses by the scale
// factor before the material stage, 1 multiplies them again after it.
void activate_element_scale_(int32_t mode);
void petrify_();
void node_splitting_fragment_distribution_();
void remesh_component_box_();
// Adds together the forces (3 per node) of split node copies that still belong
// together.
void node_splitting_merge_forces_(std::span<double> force);
// Node-splitting step; mode 1 with the working masses.
void node_splitting_(std::span<double> masses, int32_t mode);

// ---- Trimming, components and mesh tools --------------------------------------
void trimming_();
void trim_slab_();
void springback_();
