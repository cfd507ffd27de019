// Node, part, equation-of-state, solid and shell tables of the model build,
// and the element-record, mass-share and node-marking services built on them.
//
// The routines read the commands of the deck from the keyword store (record
// lengths and command counts from the keyword directory) and write the named
// arrays that the model build driver has created for them, passed as spans in
// the order of the arrays' layouts (1-based records mapped onto 0-based
// spans). The per-class solid tables ip_<c>_i2u, _node, _pid, _lochis are
// read and written through their slots. Every fault is a numbered message
// with the command's context; a stopping message ends the run.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "element_classes.h"
#include "model_sets.h"

// ---- Keyword ids and record words of the element commands -----------------------

// Keyword id of the element commands of each solid class (index = class code).
inline constexpr int32_t kClassKeyword[10] = {0, 2, 3, 4, 5, 6, 7, 34, 53, 50};
// Node fields of one element command per class (an "ELEMENT_LPRISM" record
// has eight, of which six are used).
inline constexpr int32_t kClassRecordNodes[10] = {0, 4, 8, 10, 27, 20, 64, 8, 18, 40};
// Unit of the title table of "part.out".
inline constexpr int kUnitPartOut = 106;
// Element IDs must stay below this limit.
inline constexpr int32_t kElementIdLimit = 500000000;

// ---- Nodes --------------------------------------------------------------------

// Moves the coordinates of every NODE command read under an include
// transformation (real field 5) by that transformation.
void init_node_transform_();
// Checks every node ID (message 16 for an ID below 1) and sets the largest
// node ID.
void init_node_1_();
// Fills the node tables: indices in ascending user ID, the command of each ID
// (a duplicate stops the run with the pair of messages 29), boundary codes and
// coordinates.
void init_node_2_(std::span<int32_t> node_i2u, std::span<int32_t> node_u2i,
                  std::span<int32_t> node_u2k, std::span<int32_t> node_bc,
                  std::span<double> node_coord);

// "INITIAL_DISPLACEMENT": shifts the coordinates of the NODE commands in the
// keyword store (entity 0 a node, 6 a part); sets the largest node ID.
void init_displacement_();
// "RELOCATE_NODE": shifts single nodes of the finished tables; the initial
// coordinates follow the current ones.
void relocate_node_(std::span<double> node_coord, std::span<double> node_ini_coord);
// destination(1..n) = source(1..n); nothing when n <= 0.
void copy_real_data_(std::span<const double> source, std::span<double> destination, int64_t n);

// ---- Equations of state ----------------------------------------------------------

// The EOS commands in ascending ID (equal IDs in deck order): ID, type and 50
// parameters per slot. An ID outside 1..999,999,999 stops with message 6.
void init_eos_data_(std::span<int32_t> eos_i2u, std::span<int32_t> eos_type,
                    std::span<double> eos_parm);

// ---- Parts -------------------------------------------------------------------------

// Part count (word kPartCount): the number of IDs listed by all PART commands.
void count_parts_();
// User part IDs in ascending order (the include part-ID offset added), each
// with the material ID of its command; taken marks of the entries in scratch.
void init_part_i2u_(std::span<int32_t> part_i2u, std::span<int32_t> scratch,
                    std::span<int32_t> part_matid);
// The solid elements of each part as (index, class) pairs, counting sort in
// class and index order; needs the zeroed part_eptr (parts + 1 entries).
void init_part_element_list_(std::span<int32_t> part_eptr, std::span<int32_t> part_elist);
// Card of the data line of the PART command `command` (its position in the
// keyword store): 2 after a non-blank title line, else 1.
int32_t part_data_line(int32_t command);
// Outside a check run, a part with solid elements must name a material: the
// spare record it would get instead has no stiffness and no mass. Stops at
// the material field of the part's command. Needs the part element lists.
void check_part_materials_();
// Completes the part tables: material and EOS indices, titles, property
// slots, erosion defaults of "EROSION_CRITERION", checks, and the title table
// at the head of "part.out" (left open on kUnitPartOut).
void init_part_info_(std::span<const double> mat_parm, std::span<int32_t> part_i2u,
                     std::span<int32_t> scratch, std::span<const int32_t> mat_i2u,
                     std::span<const int32_t> eos_i2u, std::span<int32_t> part_matid,
                     std::span<int32_t> part_eosid, std::span<double> part_rdata,
                     std::span<char> part_title);
// Title followed by " (ID)"; the ID alone for a title whose first ten
// characters are blank; blank for "-no title-". n: title characters kept.
// The result always fits its 160 characters.
inline constexpr int kLongTitleWidth = 160;
void title_adjust_(std::span<const char> title, std::span<char> result, int32_t id, int32_t n);

// ---- Part-ID change ---------------------------------------------------------------

// Words of a command's row in the change_part_id_info work table.
inline constexpr int kChangePartIdInfoWords = 10;
// Applies every "CHANGE_PART_ID" command to the raw solid element records and
// fills words 1-5 of each command's row of info.
void init_change_part_id_(std::span<int32_t> info, int32_t commands);
// Echo "[ CHANGE PART ID ]" of all commands in the info file.
void init_change_part_id_info_(std::span<const int32_t> info, int32_t commands);

// ---- Solid and shell elements -------------------------------------------------------

// Largest element ID of solids and shells; an ID at or above 500,000,000
// stops with message 311, one below 1 with message 9.
void init_element_1_();
// Prism node rule, corner-node check (16, prisms 107) and corner counts.
void init_solid_1_(std::span<int32_t> node_ccon1);
// Solid incidence entries from the run ends, ID registration, duplicate report.
void init_solid_2_(std::span<int32_t> node_ccon1, std::span<int32_t> node_ccon2,
                   std::span<int32_t> element_u2i, std::span<int32_t> element_u2k);
// "CHANGE_P-ORDER": target classes in word 3 of element_u2i, and the echo.
void init_solid_3_(std::span<int32_t> element_u2i, int32_t commands);
// Class counts (nine) recounted by target class.
void init_solid_4_(std::span<const int32_t> element_u2i, std::span<int32_t> counts,
                   int32_t largest_id);
// Fills the per-class tables sorted by part and ID; returns the history length
// of each class and the largest part ID met.
void init_solid_5_(std::span<int32_t> element_u2i, std::span<const int32_t> element_u2k,
                   std::span<const int32_t> part_i2u, std::span<int64_t, 9> history_lengths,
                   int32_t& largest_part_id);
// Solid groups: pass 1 counts them per class (words kSolidGroupFirst..),
// pass 2 fills ip_solid_group (rows of ten).
void init_solid_6_(std::span<int32_t> solid_group, int32_t pass);

// Shell counts at the nodes and running sums of the incidence pointers.
void init_shell_1_(std::span<int32_t> node_ccon1);
// Shell incidence entries, shell ID registration, run starts.
void init_shell_2_(std::span<int32_t> node_ccon1, std::span<int32_t> node_ccon2,
                   std::span<int32_t> element_u2i, std::span<int32_t> element_u2k);
// Shell tables by ascending ID, part check (rigid material), and every
// incidence pair converted to (index within class, class code).
void init_shell_3_(std::span<const int32_t> node_ccon1, std::span<int32_t> node_ccon2,
                   std::span<int32_t> element_u2i, std::span<const int32_t> element_u2k,
                   std::span<int32_t> shell_i2u, std::span<int32_t> shell_node,
                   std::span<int32_t> shell_pid, std::span<const int32_t> part_i2u);

// ---- Element records, mass shares, node marking ----------------------------------------

// One raw solid element command (position within its keyword, class 1-9):
// ID, part ID and the class's node count of node IDs (prism rule applied to
// the copy for class 7).
void get_element_keyword_data_(int32_t position, int32_t cls, int32_t& id, int32_t& part_id,
                               std::span<int32_t> node_ids);
void set_element_keyword_data_(int32_t position, int32_t cls, int32_t id, int32_t part_id,
                               std::span<const int32_t> node_ids);
// Mass and added-mass shares of an element's nodes (lumping weights of
// element_classes.h); other class codes leave the outputs untouched.
void element_node_mass_(int32_t index, int32_t cls, std::span<double> shares,
                        std::span<double> added_shares);
// mask(n) = 1 for every node of every non-failed element (and shell) of the
// part given by its user ID; the mask is indexed by internal node index.
void mark_nodes_in_part_(int32_t part_id, std::span<int32_t> mask);
// The same from the raw element commands; the mask is indexed by node user ID.
void mark_nodes_in_part_kw_(int32_t part_id, std::span<int32_t> mask);

// ---- driver services -------------------------------------------------------------------
// The build driver's title service: the first `length` characters of the
// source, left-adjusted, into title; has_title = 1 when any is non-blank; a
// blank title of 80 characters or more reads "-no title-".
void set_title_(std::string_view source, std::span<char> title, int32_t& has_title, int32_t length);
