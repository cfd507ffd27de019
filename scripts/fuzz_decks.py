#!/usr/bin/env python3
"""Mutation fuzzing of whole decks on the real executable.

Takes small seed decks, mutates them one change at a time (a card cut short,
values past a card's end, a number replaced by text, a line removed or
doubled, a blank line inside a command, huge and negative numbers), runs
kestrom on each mutant as a check run (m=1: the deck is read, the model built
and the first cycle run) in a scratch folder with a time limit, and checks:

- no crash: the run ends with exit code 0, 1 or 2, never by a signal;
- no hang: the run ends within the time limit;
- no sanitizer report on its screen output;
- a mutant that drops input is refused (never exit 0), for the classes of
  dropped input listed in DROP_CHECKS.

usage: fuzz_decks.py --kestrom PATH [--count N] [--seed S] [--jobs J]
                     [--timeout SECONDS] [--drop-checks NAME,...] [--keep DIR]
                     [seed decks ...]

The mutants follow from --seed alone: the same seed gives the same mutants.
A failing mutant is written to the --keep folder (default: a scratch folder
that is named in the report) with its screen output.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Seed decks: small models that read, build and run their first cycle in a
# fraction of a second, with no include files.
SEEDS = [
    "tests/decks/reader_values/hex_states.k",
    "tests/decks/bb/bb_tension.k",
    "tests/decks/contact_definitions/blocks.k",
    "tests/decks/build_end/gravity_block.k",
    "tests/decks/materials/accepted.k",
    "tests/decks/face_loads/spin.k",
    "tests/decks/initial_fields/haz_jc_pull.k",
]

# Classes of dropped input and whether a mutant of the class must be refused.
# A class is checked when the reader refuses it. "cut_material_card" (a
# material card with its last values left off) is not dropped input: blank
# fields take their defaults, and a card the model needs is refused when it
# is missing or all zero, which the material-card deck tests check type by
# type; its mutants are still run for crashes and hangs.
DROP_CHECKS = {
    "value_past_card_end": True,  # values appended past the last field of a card
    "text_for_number": True,  # a number field holding a text that is no number
    "beyond_double": True,  # a real literal beyond the range of a double
    "cut_material_card": False,  # a material card cut short
}

SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")
NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][-+]?\d+)?")
# Keywords whose cards the mutations that check drops leave alone: their
# cards hold text, lists, parameters, expressions or table cells, where an
# appended value or a word is part of the input.
TEXT_KEYWORDS = ("PARAMETER", "FUNCTION", "TABLE", "INCLUDE", "TITLE", "KEYWORD", "END")


def card_formats():
    """Keyword name -> its card formats, from the keyword table."""
    text = open(os.path.join(ROOT, "src/input/cards/keyword_table.cpp"), errors="replace").read()
    constants = dict(re.findall(r'constexpr std::string_view (k\w+) = "([^"]*)";', text))
    formats = {}
    for name, value in re.findall(r'^\s*\{"([A-Z0-9_\-]+)",\s*\w+,\s*\d+,\s*\w+,\s*\d+,\s*'
                                  r'("[^"]*"|k\w+)', text, re.M):
        formats[name] = value.strip('"') if value.startswith('"') else constants.get(value)
    return formats


FORMATS = card_formats()


def keyword_of(line):
    """The keyword table's name of a command line, the longest that fits."""
    name = line[1:].split()[0].upper() if len(line) > 1 and line[1:].split() else ""
    best = None
    for known in FORMATS:
        if (name == known or name.startswith(known)) and (best is None or len(known) > len(best)):
            best = known
    return best


def numeric_cards(keyword):
    """True when every field of the keyword's cards is a number."""
    if keyword is None or keyword.startswith(TEXT_KEYWORDS):
        return False
    f = FORMATS.get(keyword)
    return f is not None and "a" not in f and "L" not in f


class Deck:
    """The lines of a seed with, per line, the keyword it belongs to."""

    def __init__(self, path):
        self.name = os.path.basename(path)
        self.lines = open(path).read().split("\n")
        self.keywords = []
        current = None
        for line in self.lines:
            if line.startswith("*"):
                current = keyword_of(line)
            self.keywords.append(current)

    def data_lines(self, numeric_only=False, material=False):
        """Indices of the card lines (no comments, titles, directives)."""
        found = []
        for i, line in enumerate(self.lines):
            kw = self.keywords[i]
            s = line.strip()
            if not s or s[0] in "*$#~\"" or "%" in s or "[" in s or kw is None:
                continue
            if numeric_only and not numeric_cards(kw):
                continue
            if material and not kw.startswith("MAT_"):
                continue
            found.append(i)
        return found


def replace_token(line, match, text):
    """The line with one number replaced: in fixed columns right-aligned in
    the number's columns and the blanks before it; None when it does not fit."""
    start, end = match.span()
    if "," in line:
        return line[:start] + text + line[end:]
    begin = start
    while begin > 0 and line[begin - 1] == " ":
        begin -= 1
    if len(text) > end - begin:
        return None
    return line[:begin] + text.rjust(end - begin) + line[end:]


def mutate(deck, rng):
    """One mutant: (name, drop class or None, lines)."""
    lines = list(deck.lines)
    kinds = ["value_past_card_end", "text_for_number", "beyond_double", "cut_material_card",
             "remove_line", "duplicate_line", "blank_line", "huge_number", "negative_number",
             "cut_card"]
    for _ in range(20):
        kind = rng.choice(kinds)
        numeric = kind in ("value_past_card_end", "text_for_number", "beyond_double")
        candidates = deck.data_lines(numeric_only=numeric, material=kind == "cut_material_card")
        if kind in ("remove_line", "duplicate_line"):
            candidates = [i for i, l in enumerate(lines) if l.strip() and i > 0]
        if not candidates:
            continue
        i = rng.choice(candidates)
        line = lines[i]
        numbers = list(NUMBER.finditer(line))
        if kind == "value_past_card_end":
            # More values than any card has fields (at most 16 in one line).
            extra = ", 7" * max(1, 17 - len(numbers))
            if len(line.rstrip()) + len(extra) > 160:
                continue
            lines[i] = line.rstrip() + extra
        elif kind in ("text_for_number", "beyond_double", "huge_number", "negative_number"):
            if not numbers:
                continue
            m = rng.choice(numbers)
            text = {
                "text_for_number": rng.choice(["abc", "+", "-", "1.2.3", "Q7"]),
                "beyond_double": "1e400",
                "huge_number": rng.choice(["1e300", "2147483648", "99999999", "1e-300"]),
                "negative_number": "-" + m.group().lstrip("+-"),
            }[kind]
            new = replace_token(line, m, text)
            if new is None:
                continue
            lines[i] = new
        elif kind in ("cut_card", "cut_material_card"):
            if len(numbers) < 2:
                continue
            cut = numbers[rng.randrange(1, len(numbers))].start()
            lines[i] = line[:cut].rstrip().rstrip(",")
        elif kind == "remove_line":
            del lines[i]
        elif kind == "duplicate_line":
            lines.insert(i, line)
        elif kind == "blank_line":
            lines.insert(i, "")
        drop = kind if kind in DROP_CHECKS else None
        return "%s:%d:%s" % (deck.name, i + 1, kind), drop, lines
    return "%s:unchanged" % deck.name, None, lines


def run_mutant(kestrom, name, drop, lines, timeout, drop_checks, keep):
    """Runs one mutant; a list of its faults (empty when it passes)."""
    work = tempfile.mkdtemp(prefix="kestrom_fuzz_decks_%d_" % os.getpid())
    try:
        with open(os.path.join(work, "deck.k"), "w") as f:
            f.write("\n".join(lines))
        faults = []
        try:
            p = subprocess.run([kestrom, "i=deck.k", "m=1"], cwd=work, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=timeout)
            screen = p.stdout.decode("utf-8", "replace")
            if p.returncode < 0:
                faults.append("killed by signal %d" % -p.returncode)
            elif p.returncode not in (0, 1, 2):
                faults.append("exit code %d" % p.returncode)
            if SANITIZER.search(screen):
                faults.append("sanitizer report")
            if drop is not None and drop_checks.get(drop) and p.returncode == 0:
                faults.append("exit 0 after dropped input (%s)" % drop)
        except subprocess.TimeoutExpired:
            screen = ""
            faults.append("no end within %g s" % timeout)
        if faults and keep:
            base = os.path.join(keep, re.sub(r"[^A-Za-z0-9_.-]", "_", name))
            shutil.copy(os.path.join(work, "deck.k"), base + ".k")
            with open(base + ".screen.txt", "w") as f:
                f.write(screen)
        return faults
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--kestrom", required=True)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=30.0)
    ap.add_argument("--drop-checks", default=None,
                    help="comma-separated drop classes to check (default: those on in DROP_CHECKS)")
    ap.add_argument("--keep", default=None, help="folder for failing mutants")
    ap.add_argument("seeds", nargs="*")
    args = ap.parse_args()

    kestrom = os.path.abspath(args.kestrom)
    drop_checks = dict(DROP_CHECKS)
    if args.drop_checks is not None:
        chosen = set(filter(None, args.drop_checks.split(",")))
        unknown = chosen - set(DROP_CHECKS)
        if unknown:
            ap.error("unknown drop classes: %s" % ", ".join(sorted(unknown)))
        drop_checks = {k: k in chosen for k in DROP_CHECKS}
    seeds = [Deck(p if os.path.isabs(p) else os.path.join(ROOT, p)) for p in args.seeds or SEEDS]
    rng = random.Random(args.seed)
    mutants = [mutate(seeds[k % len(seeds)], rng) for k in range(args.count)]
    keep = args.keep or tempfile.mkdtemp(prefix="kestrom_fuzz_decks_failures_")
    os.makedirs(keep, exist_ok=True)

    failures = 0
    counts = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        jobs = [pool.submit(run_mutant, kestrom, name, drop, lines, args.timeout,
                            drop_checks, keep) for name, drop, lines in mutants]
        for (name, drop, _), job in zip(mutants, jobs):
            kind = name.rsplit(":", 1)[-1]
            counts[kind] = counts.get(kind, 0) + 1
            faults = job.result()
            if faults:
                failures += 1
                print("FAIL %s: %s" % (name, "; ".join(faults)))
    print("%d mutants (%s), %d failed; drop checks on: %s" % (
        len(mutants), ", ".join("%s %d" % kv for kv in sorted(counts.items())), failures,
        ", ".join(k for k, on in drop_checks.items() if on) or "none"))
    if failures:
        print("failing mutants kept in %s" % keep)
    elif not args.keep:
        shutil.rmtree(keep, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
