// Faces of a face-load command (LOAD_PRESSURE, LOAD_SHEAR): the set-ups'
// common selection by entity type.
#pragma once

#include <cstdint>
#include <vector>

// The faces (internal indices, ascending) of entity (type, id) of command
// `command` of keyword `keyword`: a face set's faces as they are; the
// exterior faces (one element only) of a part, of a part set (type 100 is
// taken as part set -100: every part with a material), and those of a
// geometry set, a geometry or a logical expression. An unknown entity stops
// the run with the message of its type naming the command, any other type
// with message 11, naming the field on line `line` of the command. Type -9
// is not handled here.
std::vector<int32_t> select_load_faces(int32_t keyword, int32_t command, int32_t line, int32_t type,
                                       int32_t id);

// Line offset, within its command, of the first card of a command that may
// have a title line and an ID line (an ID line is taken to be there when the
// stored ID is not 0).
int32_t load_card_line(int32_t keyword, int32_t command);
