// Entry point of the Eulerian gas solver that the time loop calls.
#pragma once

#include <cstdint>

// Mode 1: the gas step of the cycle.
void cfd_(int32_t mode);
// Output services: the end-of-run pressure impulse for the result database;
// the CFD sensor rows at ASCII times.
void cfd_db_end_();
void cfd_out_();
