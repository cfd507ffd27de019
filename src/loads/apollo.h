// COUPLING_APOLLO: face pressures exchanged by file with the gas-dynamics
// program APOLLO.
#pragma once

#include <functional>

inline constexpr int kUnitApollo = 153;

// The one-second wait between two looks for the answer file. Tests replace
// it (a partner thread answers meanwhile); an empty function restores the
// sleep.
void set_apollo_wait(std::function<void()> wait);
