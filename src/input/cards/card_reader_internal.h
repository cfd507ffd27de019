// Pieces of the card reader shared by its source files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One field of a card layout: type 'i', 'e', 'a' or 'L', width, card (1..11).
struct CardField {
  char type;
  int32_t width;
  int32_t card;
};

struct CardLayout {
  std::vector<CardField> fields;
  int32_t integer_count = 0;  // list fields not counted
  int32_t real_count = 0;
  int32_t text_width = 0;
  // First field (1-based) of each card 1..11 (index = card); 0 when the card
  // has no field.
  std::vector<int32_t> first_field_of_card = std::vector<int32_t>(12, 0);
};

// The fields of the 330 characters of card formats: one per type letter,
// the digits before the letter a repeat count, the digits after it the width.
CardLayout scan_card_formats_(std::span<const char> formats);

// For a field that the form of a keyword (its sub-id, chosen by the keyword
// name) reads as its own quantity: true, with that quantity (0: none).
bool form_field_quantity_(int32_t keyword_id, int32_t sub_id, int32_t field,
                          int32_t& quantity);

// The listing of an OUTPUT_DEBUG (208) or OUTPUT_ERROR (183) text in the info
// file; OUTPUT_ERROR then stops the run with exit code 1.
void write_debug_listing_(int32_t keyword_id, int32_t command_ordinal, int32_t line_index,
                          std::string text, int32_t transform_number);
