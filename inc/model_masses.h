// Model-build steps of the initial state: element and nodal masses with the
// nodal radius, the part data echo, the identity kinematic tensors of the
// integration points, the initial velocities with their correction at
// higher-order nodes, and the element and node output selections.
//
// Every routine reads and writes its named arrays through the catalogue; the
// model build driver creates them beforehand with the sizes each comment
// names. Faults are numbered messages in the command's context.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "database/slots.h"

// ---- Nodal masses ---------------------------------------------------------------
// Element masses (density x summed point volume) of the nine solid classes and
// of shells, lumped onto ip_node_mass with the weights of lumping_weight; the
// lumped volume becomes the nodal radius (first word of each ip_node_rad
// triple); nodal masses below 1e-20 of the largest (or not a number) are
// raised to it. A non-positive point volume fails its element; an element of
// negative summed volume (and a tetq, priq or pric of zero volume) stops the
// run with message 145. Badly shaped elements are listed in the attention
// file. ip_node_mass and ip_node_rad hold zeros on entry.
void init_node_mass_();
// Refuses solid element `index` of class cls (turned inside out in the
// reference configuration): message 145 in the context of the command that
// defined it, naming its user ID. Does not return.
[[noreturn]] void refuse_inverted_element_(int32_t index, int32_t cls);
// The solid elements that the mass step failed (zero or negative volume):
// their count, 0 for none. When one part (and so when the whole model) has no
// element left, the count goes to the screen and the run stops with message
// 145 naming that part's first failed element.
int32_t check_lost_elements();
// " n elements of zero or negative volume are listed in <attention file>" on
// the screen (nothing for n = 0).
void write_lost_element_count(int32_t lost);

// ---- Part data -----------------------------------------------------------------
// Part masses (slot 10 of ip_part_rdata, added to), centres of gravity and
// element counts, and the "[ PART DATA ]" block of the info file.
void part_to_info_file_();

// ---- Identity kinematic tensors ---------------------------------------------------
// The nine per-class arrays of one tensor, in the class order tetl .. pric.
using ClassTensorArrays = std::array<slot::R, 9>;
extern const ClassTensorArrays kUmatArrays, kIniFmatArrays, kRmatArrays;
// Values 1-3 of every integration point (six per point) set to 1.
void init_umat_(const ClassTensorArrays& arrays);
// Values 1, 5, 9 of every integration point (nine per point) set to 1.
void init_ini_fmat_(const ClassTensorArrays& arrays);
void init_rmat_(const ClassTensorArrays& arrays);

// ---- Initial velocities -------------------------------------------------------------
// "INITIAL_VELOCITY": pass 1 sets the node velocities (ip_node_velo, then
// ip_node_vabs) and writes "[ INITIAL VELOCITIES ]"; pass 2 sets the
// velocities of the discrete particles and adds the kinetic energy given to
// them to the particle domain's energy input.
void init_velocity_(int32_t pass);
// Adds the nodal mass shares of the elements of internal part `part` (0: all
// parts) into shares (one per node, node 1 at [0]).
void init_velocity_mass_frac_(int32_t part, std::span<double> shares);
// Turns wanted material velocities at the nodes of higher-order elements
// into nodal values whose augmentation sums reproduce them (damped Jacobi
// sweeps over ip_icon1/ip_icon2/ip_rcon2); velocity holds three values per
// node. A sweep limit reached above the tolerance writes a warning with the
// residual to the info file.
void correct_node_velocities_(std::span<double> velocity);

// ---- Output selections ------------------------------------------------------------
// "OUTPUT_ELEMENT": pass 1 counts (element index, class) pairs into
// ig(kOutputElementCount); pass 2 fills ip_output_element (2 x count).
void init_output_element_(int32_t pass);
// "OUTPUT_NODE": pass 1 counts the selected nodes (ig(kOutputNodeCount)) and
// the nodes with an export curve (ig(kNodeMotionExportCount)); pass 2 fills
// ip_output_inode (count) and ip_node_icurve (2 x curve count), ascending.
void init_output_node_(int32_t pass);
