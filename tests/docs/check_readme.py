#!/usr/bin/env python3
"""Keeps the README's promises true against what the program accepts.

- Every command the keyword reference lists as refused ("not available in this
  version") is named as `*NAME` under "Not built yet", and every `*NAME` named
  there is refused: a command built later, or one refused but left out, fails.
- The examples table names decks that exist: `name.k` under examples/, or a
  `python3 examples/<script>.py ...` line whose script exists; every deck under
  examples/ has its row.
- The check itself fails on a README with a built command added to "Not built
  yet" and on one with a refused command removed from it.

usage: check_readme.py <README.md> <docs/keywords.md> <examples folder>
"""
import os
import re
import sys


def section(text, heading):
    start = text.index("\n## " + heading + "\n")
    end = text.find("\n## ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def refused_commands(reference):
    tail = reference[reference.index("## Commands refused"):]
    line = [l for l in tail.split("\n") if l and not l.startswith("#") and l.endswith(".")][-1]
    return {n.strip() for n in line.rstrip(".").split(",")}


def accepted_commands(reference):
    names = set()
    for line in reference.split("\n"):
        if line.startswith("### "):
            names.update(re.findall(r"\*([A-Z0-9_\-]+)", line))
    return names


def problems(readme, reference, examples):
    out = []
    refused = refused_commands(reference)
    accepted = accepted_commands(reference)
    named = set(re.findall(r"`\*([A-Z0-9_\-]+)`", section(readme, "Not built yet")))
    for name in sorted(refused - named):
        out.append("refused command not named under 'Not built yet': *" + name)
    for name in sorted(named - refused):
        kind = "accepted" if name in accepted else "unknown"
        out.append("'Not built yet' names an %s command: *%s" % (kind, name))
    table = section(readme, "Examples")
    rows = [l for l in table.split("\n") if l.startswith("| `")]
    decks = set()
    for row in rows:
        cell = row.split("|")[1].strip().strip("`")
        m = re.match(r"python3 examples/(\S+\.py)", cell)
        if m:
            if not os.path.exists(os.path.join(examples, m.group(1))):
                out.append("example row names a missing script: " + m.group(1))
            continue
        decks.add(cell)
        if not os.path.exists(os.path.join(examples, cell)):
            out.append("example row names a missing deck: " + cell)
    for deck in sorted(f for f in os.listdir(examples) if f.endswith(".k")):
        if deck not in decks:
            out.append("deck without a row in the examples table: " + deck)
    return out


def main():
    readme = open(sys.argv[1], encoding="utf-8").read()
    reference = open(sys.argv[2], encoding="utf-8").read()
    examples = sys.argv[3]
    found = problems(readme, reference, examples)
    for p in found:
        print(p)
    # The check must see the two faults it exists for.
    built = sorted(accepted_commands(reference))[0]
    added = readme.replace("\n## Not built yet\n", "\n## Not built yet\n\n- `*%s`\n" % built, 1)
    if not any(("*" + built) in p for p in problems(added, reference, examples)):
        print("the check misses a built command added to 'Not built yet'")
        found.append("self-check")
    gone = sorted(refused_commands(reference))[0]
    notbuilt = section(readme, "Not built yet")
    removed = readme.replace(notbuilt, notbuilt.replace("`*%s`" % gone, "it"))
    if not any(("*" + gone) in p for p in problems(removed, reference, examples)):
        print("the check misses a refused command removed from 'Not built yet'")
        found.append("self-check")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
