// The initial penetrations of the run: a search of their own at the start
// time, after the first force pass.
#pragma once

// Per contact command: how many contact points start inside a facing master
// triangle's element (within its depth), the deepest, and how many of them
// (and how deep) the first force pass left without a partner, into the
// command's real record for the contact notes.
void csup_initial_overlaps_();
