// Line writers of the keyword-deck restart files: cards built in blank-padded
// buffers of 80 (short) or 160 (long) characters and written as text lines,
// and the fixed-to-free-form rewrite of a card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "fortio.h"

inline constexpr size_t kRestartShortLine = 80;
inline constexpr size_t kRestartLongLine = 160;

// The text line of a short buffer: its first 80 characters up to the last
// non-blank one, with the leading blanks moved behind the last non-blank.
std::string restart_line_text(std::string_view line);
// The text line of a long buffer: its first 160 characters up to the last
// non-blank one, leading blanks kept.
std::string restart_line_long_text(std::string_view line);
void write_restart_line_(std::string_view line, int32_t unit);
void write_restart_line_long_(std::string_view line, int32_t unit);
// Rewrites a 160-character card in place as free form: fields without their
// padding, each run of blanks between fields one ", ". False, with the card
// unchanged (it reads back the same in its fixed form), when the free form
// would not fit in 160 characters.
bool compress_restart_line_(std::span<char> line);

// A buffer of `width` characters holding the first record of the format
// applied to the items, blank-padded (or cut) to the width.
std::string restart_card(std::string_view format, std::initializer_list<FortItem> items,
                         size_t width);
std::string restart_card(std::string_view format, std::span<const FortItem> items, size_t width);
