// The commands the deck reader takes itself, for the keyword reference: the
// include, the parameter blocks, the material library and the deck's start
// and end. They have no row in the keyword table; their lines are described
// here as the deck merge and the command recogniser read them.
#include <iterator>
#include <string_view>

#include "keyword_reference.h"

namespace {

// Names are written without the leading "*". One entry is enough here, since the other keywords
// starting with "*INCLUDE", except *INCLUDE_BINARY, are read as this command.
constexpr std::string_view kIncludeNames[] = {"INCLUDE"};
// Holds just the title and file lines. The optional transformation lines are not repeated here;
// the command's entry below points to the cards of TRANSFORM for them. The line label is text and
// not a number, so that it can also say "(optional)" or "1 on".
constexpr ReaderLineDoc kIncludeLines[] = {
    {"1 (optional)", "title",
     "text",
     "a double-quoted title: it heads the titles of the included commands (\"title/\"); bracketed "
     "expressions in it are evaluated; of several, the last one counts"},
    {"2", "file", "text",
     "the file to read: a path relative to the folder of the including file, or an absolute one; "
     "text from a \"#\" on is a comment. A text file is read line by line; a file of "
     "length-marked records (a record with the line count n, then the n lines of 80 columns) as "
     "an unformatted include. A file already open (an include of itself) stops the run with "
     "\"Can not open file recursively\", a missing one with \"Can not find file\""},
};

// The three names share one entry and one line format; they differ in the scope they write to and
// in what happens to a name already defined. With x = 3 in an enclosing scope and none in the
// current one, a default of x = 5 leaves x = 3 in the current scope, because the enclosing value
// is copied first.
constexpr std::string_view kParameterNames[] = {"PARAMETER", "PARAMETER_GLOBAL",
                                                "PARAMETER_DEFAULT"};
// The four rows are parts of the same line, not four lines, hence the equal label "1 on". In width
// = 12.5 "plate width", LENGTH they are, in turn, width, 12.5, the quoted text and LENGTH. Setting
// one element keeps the rest: after v = [4, 5, 6], the line v(2) = 9 gives [4, 9, 6], as elements
// count from 1.
constexpr ReaderLineDoc kParameterLines[] = {
    {"1 on", "name", "text",
     "up to 40 characters, case counts, ended by a blank, \"=\" or a tab; name(k) sets element k "
     "(1 to 20) of a vector and leaves the others"},
    {"1 on", "value", "expression",
     "after the \"=\", up to a double quote or \"#\": a number, a vector [a, b, ...] or an "
     "expression of numbers and parameters (%name); a curve or function (crv, fcn) is refused "
     "with \"Invalid operation\", a text that gives no value with \"Invalid expression\""},
    {"1 on", "description", "text",
     "optional, in double quotes, shown in the parameter list of kestrom.info; a line whose value "
     "is only a quoted text defines a text parameter (at most 20 characters)"},
    {"1 on", "quantity", "text",
     "optional, after a last comma: a quantity word (LENGTH, TIME, STRESS, DENSITY, VELOCITY, ...); "
     "inside a ~CONVERT_FROM block the value is converted from the block's unit system by it"},
};

// The library command has this single spelling, but the array form is kept so that its entry is
// built like those with several names.
constexpr std::string_view kMaterialLibraryNames[] = {"MAT_LIBRARY"};
// Two rows with the label "2" are two comma-separated fields of one line, name first and ID
// second. A title line is told from it by having one field only, so a material line needs both
// fields.
constexpr ReaderLineDoc kMaterialLibraryLines[] = {
    {"1 (optional)", "title", "text", "a line of one field before the material line; not used"},
    {"2", "name", "text",
     "the material's name in the library (in double quotes when it holds a comma)"},
    {"2", "mid", "integer",
     "the material ID the generated material gets (an expression of up to 20 characters, rounded); "
     "further fields are read but not used. A blank name or an ID of 0 stops the run with "
     "\"Missing input\""},
    {"3 on", "variable", "text",
     "lines name = expression: the first one also defines a deck parameter; they are not handed "
     "to the library"},
};

// This name and the next have no line table beside them: both commands stand without cards, and
// their entries pass an empty list instead.
constexpr std::string_view kKeywordNames[] = {"KEYWORD"};
constexpr std::string_view kEndNames[] = {"END"};

}  // namespace

// Describes the commands handled before the keyword table, in the order include, parameters,
// material library, start and end of the deck. An entry joins a list of names, the explanation and
// a line table from above. The texts follow the behaviour of the deck merge and the command
// recogniser, so a change in either, such as a new stop message or limit, has to be carried over
// here by hand.
std::span<const ReaderCommandDoc> reader_command_docs() {
  static const ReaderCommandDoc kDocs[] = {
      {kIncludeNames,
       "Reads another deck file in the command's place. Its commands are placed with the "
       "transformation of the optional cards that follow the file name (every line up to the next "
       "one starting with \"*\" or \"~\"): coordinates scaled, turned and moved, and the IDs of its "
       "nodes, elements, parts, materials, and sets, geometries and functions shifted by the "
       "offsets (the *ID* column of each command says which class a field takes). Includes nest; "
       "an inner include's offsets add to the outer ones. A ~CONVERT_FROM block around the "
       "command converts the included values too. Every keyword that starts with \"*INCLUDE\" "
       "other than *INCLUDE_BINARY is read as *INCLUDE. Blank lines, comment lines and { } "
       "comment blocks before the file name are passed over. The lines are written in free form.",
       kIncludeLines, "TRANSFORM", 2, 4,
       "Lines 3 to 5 (optional), the transformation, are cards 2 to 4 of *TRANSFORM (numbered as "
       "there); without them the file is read as written."},
      {kParameterNames,
       "Defines deck parameters, one per line, until a blank line or the next line starting with "
       "\"*\" or \"~\"; \"#\" and \"$\" lines in between are comments. *PARAMETER defines them in "
       "the current scope (~begin_scope opens a new one; the deck's own is the first); "
       "*PARAMETER_GLOBAL in the global scope, seen from every scope; *PARAMETER_DEFAULT only "
       "where the current scope has no parameter of that name: a value the scope has is kept, one "
       "of an enclosing scope is copied, and only a name defined nowhere takes the default's value. "
       "A card field or expression uses a parameter as %name (%v(2) the second element of a "
       "vector; [%name] in a field or text evaluates the bracket).",
       kParameterLines},
      {kMaterialLibraryNames,
       "Asks the material-library plug-in (libzekmat.so beside the executable, in ../gui, or in "
       "the folder named on the first line of gui.conf beside the executable) for a material by "
       "its name: the keyword text it returns takes the command's place, converted from the "
       "library's unit system into the model's. Without the plug-in the run stops with "
       "\"MATLIB DLL not found\" (exit code 1). The lines hold comma-separated fields; the command "
       "ends at the next line starting with \"*\" or \"~\".",
       kMaterialLibraryLines},
      {kKeywordNames,
       "Marks the start of a deck; the reader passes over it and over the rest of its line. It has "
       "no cards: a data line after it is an invalid command.",
       {}},
      {kEndNames,
       "Ends the file it stands in: nothing after it in that file is read, and a file that "
       "included it goes on after its *INCLUDE. It has no cards. A file without it ends at its "
       "last line.",
       {}},
  };
  // The array converts to a span with its own length, so an added command shows up without a count
  // to update. The caller gets read access only and must not free anything.
  return kDocs;
}
