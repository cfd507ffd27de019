// The spring block of the keyword-deck restart: the user springs that are
// still whole, as *CONNECTOR_SPRING cards of the state in force.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The card of user spring i (1-based): ID, the two nodes' user IDs, mass,
// stiffness (or "fcn(ID)"), damping (or "fcn(ID)"), failure force, direction
// flag and free length, joined by ", " and cut at 160 characters.
std::string restart_spring_card(int32_t i);
// Writes "*CONNECTOR_SPRING", the card of every user spring that has not
// failed and whose two nodes are in the node mask (a spring to a node the
// state deck leaves out could not be read back), then "*END", to an open
// text unit.
void write_restart_spring_(std::span<const int32_t> node_mask, int32_t unit);
