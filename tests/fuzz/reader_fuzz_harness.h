// Runs the deck reader on one deck text, as the fuzz target and the replay of
// its stored inputs do: a fresh model database, the text written as an input
// file into a scratch folder, merged and read. An input error ends the
// process through the orderly stop, as it does in a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

// The text before a line "@@@" is the deck "deck.k"; the text after it is
// written as "part.k" beside it, so that inputs can include a second file.
void read_deck_text(std::string_view text, const std::filesystem::path& folder);
