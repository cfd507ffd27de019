// The rebar block of the keyword-deck restart: the live rebar trusses, their
// end nodes and their truss state, as *NODE, *ELEMENT_REBAR and
// *INITIAL_STATE_REBAR commands in a side file of their own.
#pragma once

#include <cstdint>
#include <span>

// Writes the block to an open text unit of the restart's file set, which
// closes it with the others.
void write_restart_rebar_(int32_t unit);

// Marks (1) the model nodes, by internal index, that the rebar block writes:
// the end nodes of the live trusses.
void mark_restart_rebar_nodes(std::span<char> marks);
