// Names and meanings of the fields of the fragment analyses' commands, for
// the keyword reference.
#include "keyword_field_docs.h"

namespace {

// clang-format off
constexpr FieldDoc kDocs[] = {
  // FRAGMENT_CLEANUP: acts once, at the first fragment search at or after its time
  // (fragment-list output of *OUTPUT on, node splitting).
  {48, 1, "id", "command ID"},
  {48, 2, "transform", "set by the reader: the include transformation of the command (leave blank)"},
  {48, 3, "pid", "part whose small or slow fragments are removed"},
  {48, 4, "time", "clean-up time"},
  {48, 5, "mmin", "an element of a fragment lighter than this is eroded (code 6); 0 any mass"},
  {48, 6, "ekmin", "and whose kinetic energy 1/2 m v^2 is below this; 0 any energy"},
  {48, 7, "unused", "not read"},
  {48, 8, "unused", "not read"},
  {48, 9, "unused", "not read"},
  {48, 10, "unused", "not read"},
};
// clang-format on

}  // namespace

std::span<const FieldDoc> analyses_field_docs() {
  return kDocs;
}
