"""Material cards cut short and cards written past their last field, through
the real executable, one table over every material type whose stress update
is built.

Each row gives a complete command (every card the model needs, and its
optional cards) that the model build accepts. For every needed card, the
command cut short before it, and the command with that card left blank
while later cards follow, must stop with "No input has been defined" at the
card's line; the command cut short before each optional card must still be
accepted. A value the model divides by or takes its stiffness or strength from, left 0,
must stop with "Invalid number" at its field. A ninth value behind any card
of eight values, whether separated
by a comma or written in columns 81 to 90, must stop with "Invalid input
format" naming the card's line and field 9.

usage: run_cases.py <kestrom> <first type> <last type>
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

# Curves, functions and thermal properties the commands name.
SHARED = """*CURVE
5
0.0, 50.0
0.1, 70.0
*CURVE
6
0.0, 10.0
0.1, 50.0
*CURVE
7
0.0, 1.0
1.0, 2.0
*CURVE
12
0.0, 1.0
1.0, 2.0
*FUNCTION
9
1.0e3
*PROP_THERMAL
5, 1.0e-5, 450.0, 50.0, 0.0, 293.0, 0.0, 1
"""

# type: (keyword, cards, number of needed cards). Card 1 always stands.
TABLE = {
    1: ("ELASTIC", ["1, 7850.0, 2.1e11, 0.3", "0.0, 0.0, 10.0, 1.0e-3"], 1),
    2: ("JC", ["2, 7850.0, 2.1e11, 0.3",
               "3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0",
               "450.0, 0.9"], 2),
    3: ("METAL", ["3, 7850.0, 2.0e11, 0.3", "5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
                  "0.0, 0.0, 0.1"], 2),
    6: ("FORMING", ["6, 7850.0, 2.0e11, 0.3", "5, 0.0, 0.0, 0.0", "1.0, 1.0, 1.0"], 2),
    7: ("GRANULAR", ["7, 1800.0, 3.0e9, 0.3", "5, 6, 0, 0, 1.0, 2.0"], 2),
    8: ("FLUID", ["8, 1000.0, 2.2e9, 0.0, -1.0e6", "1.0e6"], 1),
    9: ("ORTHOTROPIC", ["9, 1550.0, 140.0e9, 10.0e9, 5.0e9, 0.3, 0.4",
                        "0.0, 0.0, 1.0e9, 1.0e9, 1.0e8, 1.0e8, 0.0, 1.0e8", "1, 0.5"], 1),
    20: ("JH_CERAMIC", ["20, 3700.0, 3.0, 0.0, 0.0, 0.0, 0.0",
                        "6.25, 7.25, 8.25, 9.25, 10.25, 0.0, 12.25, 13.25",
                        "14.25, 11.5, 16.25, 17.25, 18.25, 5.0, 0.0, 0.0", "1, 23.25"], 3),
    21: ("HJC_CONCRETE", ["21, 2400.0, 3.0, 0.0, 0.0, 0.0, 0.0",
                          "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 0.0, 13.25",
                          "14.25, 15.25, 16.25, 17.25, 18.25, 0.0, 0.0, 5.0",
                          "22.25, 23.25, 1.0"], 3),
    22: ("FOAM", ["22, 50.0, 2000.0, 0.25", "5.0, 7.25, 8.25"], 2),
    23: ("COMPOSITE_DAMAGE", ["23, 1500.0, 2000.0, 1000.0, 3.25, 0.1, 5.25",
                              "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
                              "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                              "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 29.25",
                              "30.25, 31.25, 32.25, 33.25, 34.25, 35.25, 36.25, 37.25",
                              "1.0", "0.0, 0.0, 0.0, 49.25, 50.25, 51.25, 52.25, 53.25",
                              "54.25, 55.25"], 2),
    24: ("CREEP", ["24, 7850.0, 2000.0, 0.25",
                   "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25"], 2),
    25: ("ORTHOTROPIC_2", ["25, 1500.0, 2000.0, 0.25, 3.25",
                           "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 0.0",
                           "5.0, 15.25, 16.25, 17.25, 18.25, 0.0"], 3),
    26: ("MULTILAYER_ORTHOTROPIC", ["26, 1500.0, 2000.0, 1000.0, 3.25, 0.25",
                                    "6.25, 7.25, 8.25, 9.25, 10.25, -11.25, 12.25, 0.0",
                                    "2, 15.25, 16.25", "22.25"], 2),
    27: ("GRANULAR_CAP", ["27, 1800.0, 2000.0, 0.25", "5.0, 0.0, 8.25, 9.25, 0.0, 11.25, 12.25"],
         2),
    28: ("MOONEY_RIVLIN", ["28, 1100.0, 2000.0", "0.3, 0.1, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
                           "14.25, 15.25"], 2),
    29: ("JC_FIELD", ["29, 7850.0, 2000.0, 0.25",
                      "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 0.0",
                      "14.25, 15.25, 16.25, 17.25, 18.25, 1.0"], 2),
    30: ("TISSUE_DISPERSED", ["30, 1100.0, 0.3e6", "0.1, 0.2, 0.5e9",
                              "2, 2.0e5, 2.0, 0.0, 1, 0.0, 1, 0.0", "0"], 2),
    31: ("CERAMIC", ["31, 3700.0, 3.0", "6.25, 7.25, 8.25, 9.25, 10.25, 0.0, 12.25, 13.25",
                     "5.0, 15.25, 16.25, 17.25, 0.0, 0.0, 20.25", "1"], 3),
    32: ("VISCO_PLASTIC", ["32, 7850.0, 2000.0, 0.25",
                           "6.25, 7.25, 8.25, 9.25, 10.25, 5.0, 12.25, 13.25",
                           "14.25, 15.25, 16.25, 17.25"], 2),
    33: ("FORMING_R", ["33, 7850.0, 2000.0, 0.25",
                       "5.0, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 0.0", "14.25, 15.25"], 2),
    34: ("CONCRETE_2017", ["34, 2400.0, 3.0", "5.0, 7.25, 20.0, 9.25, 10.25, 2.5, 3.0, 30.0",
                           "14.25, 0.0, 16.25, 17.25, 18.25, 19.25, 0.0, 21.25", "22.25"], 2),
    35: ("CABLE", ["35, 7850.0, 2000.0, 0.25", "6.25, 7.25"], 1),
    36: ("COMPOSITE", ["36, 1500.0, 2000.0, 1000.0, 3.25",
                       "0.1, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
                       "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                       "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 29.25",
                       "30.25, 31.25, 32.25, 33.25, 0.5"], 2),
    37: ("COMPOSITE_WOVEN", ["37, 1500.0, 2000.0, 1000.0, 3.25",
                             "0.1, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
                             "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                             "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 29.25",
                             "30.25, 31.25, 32.25, 33.25, 0.5"], 2),
    39: ("POWDER_BURN", ["39, 1600.0, 2000.0, 0.25",
                         "6.25, 7.25, 8.25, 9.25, 12.7, 11.25, 12.25, 13.25",
                         "14.25, 15.25, 16.25, 17.25, 18.25"], 2),
    40: ("BERGSTROM_BOYCE", ["40, 1100.0, 2000.0", "1.0, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
                             "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                             "22.25, 23.25, 24.25, 25.25, 26.75"], 2),
    41: ("ZA", ["41, 7850.0, 2000.0, 0.25, 0.0, 5.0",
                "6.25, 7.25, 0.0, 9.25, 10.25, 11.25, 12.25, 0.0",
                "14.25, 15.25, 16.25, 17.25, 0.0"], 2),
    42: ("HOEK_BROWN", ["42, 7850.0, 2000.0, 0.25", "6.25, 7.25, 8.25, 9.25, 10.25, 11.25"], 2),
    43: ("HYBRIX", ["43, 7850.0, 2000.0, 0.25", "6.25, 0.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25"],
         2),
    44: ("FABRIC", ["44, 7850.0, 2000.0, 0.25", "6.25, 0.1, 0.0, 0.0, 0.0, 11.25, 0.0, 0.0",
                    "90.0, 45.0, 0.0, 30.5, 0.25, 0.25, 0.25, 0.125",
                    "22.25, 23.25, 24.25, 25.25, 26.25, 27.25"], 3),
    45: ("VISCOUS_FOAM", ["45, 7850.0, 2000.0, 0.25", "6.25, 5.0, 0.0, 9.25, 0.0, 11.25"], 2),
    46: ("LEE_TARVER", ["46, 1800.0, 3.0", "6.25, 7.25, 8.25, 100.0, 10.0, 4.0, 1.0, 0.5",
                        "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 0.0",
                        "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 29.25",
                        "30.25, 31.25, 32.25, 33.25, 34.25, 35.25, 36.25, 37.25"], 3),
    49: ("MCC", ["49, 1800.0, 0.25", "6.25, 7.25, 8.25, 9.25, 10.25, 11.25"], 2),
    50: ("HSS", ["50, 7850.0, 2000.0, 0.25", "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 0.0",
                 "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 0.0", "22.25, 23.25"], 2),
    51: ("CONCRETE_2018", ["51, 2400.0, 3.0", "5.0, 7.25, 20.0, 9.25, 10.25, 2.5, 3.0, 30.0",
                           "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 0.0, 21.25",
                           "22.25, 0.0, 24.25, 0.0, 1.0"], 2),
    52: ("OSTREL", ["52, 7850.0, 2000.0, 0.25",
                    "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
                    "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                    "22.25, 23.25, 24.25, 25.25, 26.25, 5.0, 28.25, 29.25",
                    "30.25, 31.25, 32.25, 33.25, 34.25, 35.25"], 4),
    53: ("MMC", ["53, 7850.0, 3.0", "6.25, 7.25, 8.25, 0.0, 10.25, 11.25, 12.25, 0.0",
                 "5.0, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25"], 3),
    54: ("HOT_FORMING_LEGACY", ["54, 7850.0, 2000.0, 0.25, 0.0, 5.0",
                                "6.25, 7.25, 0.0, 9.25, 10.25, 11.25, 12.25, 13.25",
                                "14.25, 15.25, 16.25, 17.25, 0.0, 19.25, 0.0, 0.0",
                                "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25"], 2),
    55: ("MMC_OST", ["55, 7850.0, 3.0", "300.0, 100.0, 200.0, 1000.0, 0.5, 2000.0, 12.25, 13.25",
                     "5.0, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                     "22.25, 23.25, 24.25, 0.0"], 3),
    56: ("HOT_FORMING", ["56, 7850.0, 2000.0, 0.25, 0.0, 5.0",
                         "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 0.0, 0.0",
                         "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                         "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 29.25",
                         "30.25, 31.25, 32.25, 33.25, 34.25, 35.25, 36.25, 37.25"], 2),
    59: ("MHJC", ["59, 2400.0, 3.0", "6.25, 7.25, 8.25, 9.25, 10.25, 11.25, 0.0, 0.0",
                  "14.25, 15.25, 16.25, 10.0, 2.0, 19.25, 20.25, 0.0", "22.25, 23.25, 24.25"], 4),
    60: ("CONCRETE_2021", ["60, 2400.0, 3.0", "5.0, 7.25, 20.0, 9.25, 10.25, 2.5, 3.0, 30.0",
                           "0.0, 1.0, 0.0, 17.25, 18.25, 19.25, 20.25, 21.25",
                           "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 0.4", "1.5"], 3),
    61: ("MM_CONCRETE", ["61, 2400.0, 3.0", "5.0, 7.25, 6.0, 1.0, 12.0, 0.0, 0.0, 0.0",
                         "0.0, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                         "0.0, 23.25, 0.0, 7.0, 0.0, 27.25, 28.25, 0.0",
                         "30.25, 31.25, 32.25, 33.5"], 2),
    62: ("YEOH", ["62, 1100.0, 1000.0", "2.0, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 0.0",
                  "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25"], 2),
    63: ("BB", ["63, 1100.0, 5000.0", "2.0, 7.25, 8.25, 9.25, 10.25, 0.0, 0.0, 0.0",
                "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 0.0, 0.0", "22.25, 23.25"], 2),
    64: ("TOLVA", ["64, 7850.0, 2000.0, 0.25", "fcn(9), 0.0, 0.0, 0.0, fcn(9), 0.0, 0.0, 0.0",
                   "fcn(9), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0",
                   "22.25, 23.25, 24.25, 25.25, 26.25, 27.25, 28.25, 29.25",
                   "30.25, 31.25, 32.25, 33.5, 34.25, 35.25, 36.25"], 2),
    65: ("FUNCTION_HYPER", ["65, 1100.0", "9"], 2),
    66: ("BATTERY", ["66, 7850.0, 2000.0, 0.25", "6.0, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25"], 2),
    67: ("FABRIC_ISOTROPIC", ["67, 7850.0, 2000.0, 0.25", "6.25, 7.25, 8.25", "14.25, 15.25"], 1),
    68: ("EXPLOSIVE_INITIATION", ["68, 1800.0, 3.0",
                                  "5.0, 7.25, 8.25, 9.25, 10.25, 11.25, 12.25, 13.25",
                                  "14.25, 15.25, 16.25, 17.25, 18.25, 19.25, 20.25, 21.25",
                                  "22.25, 23.25"], 2),
}

# Types whose needed card 2 is a curve reference: its lookup refuses the
# card left out as an ID of 0, "Invalid curve/function ID" at the field.
CURVE_CARD_FIELD = {3: 1, 6: 1, 7: 1, 22: 1, 33: 1, 45: 2, 65: 1}

# Values the model cannot do without (slots counted from 0): with "any", one
# of them must be non-zero, all are set to 0 and the first is named;
# otherwise each is set to 0 in turn and named. Both stop with "Invalid
# number" at the value's line and field.
NEEDED_VALUES = {
    2: ("any", [6, 7]), 9: ("each", [2, 3]), 21: ("each", [16]), 23: ("each", [7, 8, 9]),
    25: ("any", [9, 10, 11]), 26: ("each", [6, 7, 8]), 28: ("any", [6, 7]),
    29: ("any", [6, 7]), 30: ("each", [8]), 32: ("any", [6, 7, 9]),
    41: ("any", [6, 7, 9, 11]), 42: ("each", [6]), 44: ("each", [6]),
    49: ("each", [6, 8]), 50: ("any", [6, 7]), 60: ("each", [15]), 62: ("each", [6]),
    64: ("each", [6]),
}


def card_and_field(slot):
    """Card 1 holds the ID and slots 0 to 5, card k from 2 on slots 8k - 10 on."""
    return (1, slot + 2) if slot < 6 else ((slot - 6) // 8 + 2, (slot - 6) % 8 + 1)


def with_zeros(cards, slots):
    out = list(cards)
    for slot in slots:
        card, field = card_and_field(slot)
        values = [v.strip() for v in out[card - 1].split(",")]
        values += ["0.0"] * (field - len(values))
        values[field - 1] = "0.0"
        out[card - 1] = ", ".join(values)
    return out


# Lines before the material keyword: *KEYWORD, *TIME and its card; then the
# keyword (line 4) and its title (line 5), so card k stands on line 5 + k.
HEAD = "*KEYWORD\n*TIME\n1.0e-5\n"
FIRST_CARD_LINE = 6


def deck(keyword, cards):
    return HEAD + "*MAT_%s\n\"m\"\n%s\n%s*END\n" % (keyword, "\n".join(cards), SHARED)


NOT_AVAILABLE = "This command is not available in this version of the solver"


def message_name(keyword):
    """The command name of the error record; empty for the types shown under
    the generic heading."""
    if keyword in ("MCC", "OSTREL", "HOT_FORMING", "MHJC"):
        return ""
    names = {"HJC_CONCRETE": "MAT_HJC_CONCRETE", "HOT_FORMING_LEGACY": "MAT_HOT_FORMING",
             "CONCRETE_2021": "MAT_CONCRETE", "EXPLOSIVE_INITIATION": "MAT_EXPLOSIVE",
             "ORTHOTROPIC_2": "MAT_OTHOTROPIC_2",
             "MULTILAYER_ORTHOTROPIC": "MAT_MULTILAYER_OTHOTROPIC"}
    return names.get(keyword, "MAT_" + keyword)


def in_columns(card):
    """The card set out in fields of 10 columns."""
    return "".join("%10s" % v.strip() for v in card.split(","))


def cases():
    """(name, deck text, expected: None for accepted, else (line, field, text))."""
    first, last = int(sys.argv[2]), int(sys.argv[3])
    for t, (keyword, cards, needed) in sorted(TABLE.items()):
        if not first <= t <= last:
            continue
        name = "%d_%s" % (t, keyword.lower())
        yield name + "_complete", deck(keyword, cards), None
        for k in range(2, len(cards) + 1):
            line = FIRST_CARD_LINE + k - 1
            cut = cards[:k - 1]
            if k <= needed:
                refusal = (line, 1, "No input has been defined")
                if k == 2 and t in CURVE_CARD_FIELD:
                    refusal = (line, CURVE_CARD_FIELD[t], "Invalid curve/function ID")
                yield "%s_cut_before_card_%d" % (name, k), deck(keyword, cut), refusal
                if k < len(cards):
                    blank = cut + [""] + cards[k:]
                    yield "%s_card_%d_blank" % (name, k), deck(keyword, blank), refusal
            else:
                yield "%s_optional_card_%d_left_out" % (name, k), deck(keyword, cut), None
        how, slots = NEEDED_VALUES.get(t, ("each", []))
        for group in ([slots] if how == "any" else [[slot] for slot in slots]):
            card, field = card_and_field(group[0])
            refusal = (FIRST_CARD_LINE + card - 1, field, "Invalid number")
            yield ("%s_slot_%d_zero" % (name, group[0]), deck(keyword, with_zeros(cards, group)),
                   refusal)
        for k, card in enumerate(cards, start=1):
            if len(card.split(",")) != 8:
                continue
            line = FIRST_CARD_LINE + k - 1
            refusal = (line, 9, "Invalid input format")
            longer = list(cards)
            longer[k - 1] = card + ", 1.0"
            yield "%s_ninth_value_on_card_%d" % (name, k), deck(keyword, longer), refusal
            longer[k - 1] = in_columns(card) + "%10s" % "1.0"
            yield "%s_ninth_column_value_on_card_%d" % (name, k), deck(keyword, longer), refusal
            # Blanks and a closing comma behind the last field are no value.
            longer[k - 1] = card + ",    "
            yield "%s_closing_comma_on_card_%d" % (name, k), deck(keyword, longer), None


def run(exe, case):
    name, text, expected = case
    keyword = text.split("*MAT_")[1].split("\n")[0]
    work = tempfile.mkdtemp(prefix="kestrom_matcards_%d_" % os.getpid())
    try:
        with open(os.path.join(work, "deck.k"), "w") as f:
            f.write(text)
        run = subprocess.run([exe, "i=deck.k"], cwd=work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        screen = run.stdout.decode(errors="replace")
        if expected is None:
            # A type that needs node splitting is refused by name once its
            # cards have been read (concrete 2017 always): its cards passed.
            refused_after = run.returncode == 2 and NOT_AVAILABLE in screen
            if not refused_after and (run.returncode != 0 or "Termination at time" not in screen):
                return "%s: refused (exit code %d)\n%s" % (name, run.returncode, screen[-800:])
            return None
        line, field, message = expected
        record = "#E#%s#deck.k#%d,%d#%s#" % (message_name(keyword), line, field, message)
        errors = ""
        path = os.path.join(work, "kestrom.err")
        if os.path.exists(path):
            with open(path) as f:
                errors = f.read()
        if run.returncode != 1 or record not in errors:
            return "%s: expected %s, exit code %d\n%s" % (name, record, run.returncode,
                                                          screen[-800:])
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    exe = os.path.abspath(sys.argv[1])
    all_cases = list(cases())
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        faults = [f for f in pool.map(lambda c: run(exe, c), all_cases) if f]
    for fault in faults:
        print("FAILED: " + fault)
    print("%d cases, %d failed" % (len(all_cases), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
