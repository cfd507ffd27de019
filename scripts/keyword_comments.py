"""The "$" lines that name the fields of a card, taken from the keyword
reference docs/keywords.md (which the program writes from its own tables), for
scripts that write keyword decks:

    from keyword_comments import comment
    comment("MAT_JC", 2)            # "$ A, B, n, C, m, T0, Tm, eps0" for comma cards
    comment("NODE", 1, fixed=True)  # the names in the card's columns
"""
import os
import re

REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "keywords.md")
_cards = None


def cards():
    """{command: {card: fixed-column "$" line}} of every command of the reference."""
    global _cards
    if _cards is None:
        _cards, names, card = {}, [], 0
        for line in open(REFERENCE, encoding="utf-8"):
            if line.startswith("### "):
                names = re.findall(r"\*([A-Z0-9_\-]+)", line)
                for n in names:
                    _cards[n] = {}
            m = re.match(r"Card (\d+) ", line)
            if m:
                card = int(m.group(1))
            if line.startswith("    $") and names:
                for n in names:
                    _cards[n][card] = line[4:].rstrip("\n")
    return _cards


def comment(command, card, fixed=False):
    """The "$" line of card `card` of `command`: the names in the card's
    columns (fixed), or separated by commas up to the last named field."""
    line = cards()[command][card]
    names = line[1:].split()
    if fixed:
        # Fields a deck leaves blank at the end of the card are not named.
        while names and names[-1] == "-":
            line = line.rstrip()[:-1].rstrip()
            names.pop()
        return line
    while names and names[-1] == "-":
        names.pop()
    return "$ " + ", ".join(names)
