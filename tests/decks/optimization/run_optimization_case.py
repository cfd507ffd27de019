#!/usr/bin/env python3
"""The parameter fitting of *OPTIMIZATION_GA run by the real executable on a
one-element model: the files, the screen, the info echo and the exit code of
each case (the case names tell what they show); and the expression built-in
"specimen" of *SPECIMEN read by a load during the run.

usage: run_optimization_case.py <kestrom> <case>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

EXE = os.path.abspath(sys.argv[1])
CASE = sys.argv[2]

CUBE = """*NODE
1, 0.0, 0.0, 0.0
2, 0.01, 0.0, 0.0
3, 0.01, 0.01, 0.0
4, 0.0, 0.01, 0.0
5, 0.0, 0.0, 0.01
6, 0.01, 0.0, 0.01
7, 0.01, 0.01, 0.01
8, 0.0, 0.01, 0.01
*MAT_ELASTIC
1, 7850.0, 2.0e11, 0.3
*PART
"cube"
1, 1
*ELEMENT_SOLID
1, 1, 1, 2, 3, 4, 5, 6, 7, 8
*INITIAL_VELOCITY
0, 2, 1.0, 0.0, 0.0
*OUTPUT_NODE
0, 7
"""

# The straight line D1 + D2 X1 through the data of (2, 3).
LINE = """*FUNCTION
1
D1 + D2*X1
*TABLE
5, 2
0.0, 2.0
1.0, 5.0
2.0, 8.0
3.0, 11.0
"""

SOLUTION_HEADER = """#. Iteration
#! Error [%] - average of all targets
#! Error [%] - target data 1
#! Error [%] - target data 2
#! Error [%] - target data 3
#! Error [%] - target data 4
#! Error [%] - target data 5
#! Error [%] - target data 6
#! Error [%] - target data 7
#! Error [%] - target data 8
#
#-----------|-------------------------------------------------------------------------------------------------------------------------------------------|
#           |                                                                   error                                                                   |
# iteration |-----------|---------------|---------------|---------------|---------------|---------------|---------------|---------------|---------------|
#           |  average  | target data 1 | target data 2 | target data 3 | target data 4 | target data 5 | target data 6 | target data 7 | target data 8 |
#-----------|-----------|---------------|---------------|---------------|---------------|---------------|---------------|---------------|---------------|
"""

DESIGN_HEADER = """#. Individual
#! D1 at final iteration [-]
#! D2 at final iteration [-]
#! D3 at final iteration [-]
#! D4 at final iteration [-]
#! D5 at final iteration [-]
#! D6 at final iteration [-]
#! D7 at final iteration [-]
#! D8 at final iteration [-]
#! D9 at final iteration [-]
#! D10 at final iteration [-]
#
#------------|---------------------------------------------------------------------------------------------------------------------------------|
#            |                                                     design variables at final iteration                                         |
# individual |------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|
#            |     D1     |     D2     |     D3     |     D4     |     D5     |     D6     |     D7     |     D8     |     D9     |    D10     |
#------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|
"""


def fail(text, screen=""):
    print("FAILED:", text)
    if screen:
        print("---- output ----")
        print(screen[-4000:])
    sys.exit(1)


def deck(card1, card2="5", limits=("0.0, 4.0", "0.0, 6.0"), model=LINE, extra=""):
    text = "*KEYWORD\n*TIME\n2.0e-6\n*OUTPUT\n1.0, 2.0e-7\n" + model + extra
    text += "*OPTIMIZATION_GA\n" + card1 + "\n" + card2 + "\n"
    text += "".join(l + "\n" for l in limits)
    return text + CUBE + "*END\n"


class Run:
    def __init__(self, root, name, text, rc=0, args=()):
        self.folder = os.path.join(root, name)
        os.makedirs(self.folder)
        with open(os.path.join(self.folder, "d.k"), "w") as f:
            f.write(text)
        done = subprocess.run([EXE, "i=d.k", *args], cwd=self.folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=170,
                              env=dict(os.environ, OMP_NUM_THREADS="2"))
        self.screen = done.stdout.decode(errors="replace")
        if done.returncode != rc:
            fail(f"{name}: exit code {done.returncode}, expected {rc}", self.screen)

    def text(self, name):
        path = os.path.join(self.folder, name)
        if not os.path.exists(path):
            fail(f"no file {name}", self.screen)
        with open(path) as f:
            return f.read()

    def rows(self, name):
        return [l.split() for l in self.text(name).splitlines() if not l.startswith("#")]

    def info(self, label):
        """Values of an info line "label ... value" in the echo."""
        echo = self.text("kestrom.info").split("[ OPTIMIZATION GA ]", 1)
        if len(echo) < 2:
            fail("no echo of the fitting in kestrom.info")
        return [l[30:].strip() if not label.startswith("  Target") and label != "    Error [%]"
                else l[29:].strip()
                for l in echo[1].split("\n[ ")[0].splitlines() if l.startswith(label + " ")]


def expect_stop(root, name, text, message):
    run = Run(root, name, text, rc=1)
    if message not in run.screen:
        fail(f"{name}: the screen does not say {message!r}", run.screen)
    # Both files keep their headers.
    if run.text("solution_errors.out") != SOLUTION_HEADER:
        fail(f"{name}: solution_errors.out lost its header")
    return run


def main():
    root = tempfile.mkdtemp()
    try:
        if CASE == "grid_holds_the_solution":
            # The deterministic start of P = 10 on two variables is a 3 x 3
            # grid; (2, 3) is its middle point: generation 1 meets the criterion.
            run = Run(root, "a", deck("1, 10, 20, 2, 0.1, 1.0e-6, 1"))
            if run.text("solution_errors.out") != SOLUTION_HEADER:
                fail("a solution row was written for the generation that met the criterion")
            if "Terminated: Termination criteria met at iteration" not in run.screen:
                fail("no termination line", run.screen)
            if run.info("  Population") != ["9"] or run.info("  Termination at iteration") != ["1"]:
                fail("echo: population %s, termination %s" % (run.info("  Population"),
                                                              run.info("  Termination at iteration")))
            if [float(v) for v in run.info("    Optimum")] != [2.0, 3.0]:
                fail(f"optimum {run.info('    Optimum')}")
            design = run.text("design_variables.out")
            if not design.startswith(DESIGN_HEADER):
                fail("design_variables.out header")
            rows = run.rows("design_variables.out")
            grid = [(float(r[1]), float(r[2])) for r in rows]
            if len(rows) != 9 or grid[0] != (0, 0) or grid[1] != (2, 0) or grid[3] != (0, 3) \
                    or grid[8] != (4, 6):
                fail(f"grid {grid}")
            for line in design.splitlines()[len(DESIGN_HEADER.splitlines()):]:
                if not re.fullmatch(r" {12}\d( +\d\.\d{4}E[+-]\d\d){10}", line) or len(line) != 143:
                    fail(f"row {line!r} is not (i13,10e13.4)")
            # The build went on: the model ran to its end.
            if "Termination at time" not in run.screen:
                fail("the run did not go on after the fitting", run.screen)
        elif CASE == "random_start_converges":
            run = Run(root, "a", deck("1, 20, 100, 2, 0.1, 0.0, 0"))
            rows = run.rows("solution_errors.out")
            if [int(r[0]) for r in rows] != list(range(1, 101)):
                fail("not one row per generation")
            for line in run.text("solution_errors.out").splitlines()[16:]:
                if len(line) != 152 or not re.fullmatch(r" +\d+( +\d\.\d{4}E[+-]\d\d){9}", line):
                    fail(f"row {line!r} is not (i12,e12.4,8e16.4)")
            best = [float(r[1]) for r in rows]
            if any(b > a for a, b in zip(best, best[1:])):
                fail("the best average rose")
            if best[49] >= 1.0:
                fail(f"error {best[49]} % after 50 generations")
            d = [float(v) for v in run.info("    Optimum")]
            if abs(d[0] - 2) > 0.1 or abs(d[1] - 3) > 0.15:
                fail(f"optimum {d}")
            # The same seed writes the same files.
            again = Run(root, "b", deck("1, 20, 100, 2, 0.1, 0.0, 0"))
            for name in ("solution_errors.out", "design_variables.out"):
                if again.text(name) != run.text(name):
                    fail(f"{name} differs between two runs")
        elif CASE == "termination_mid_run":
            full = Run(root, "full", deck("1, 20, 10, 2, 0.1, 0.0, 0"))
            best = [float(r[1]) for r in full.rows("solution_errors.out")]
            g = next((k for k in range(3, 10) if best[k - 1] < best[k - 2]), None)
            if g is None:
                fail(f"no improvement after generation 2: {best}")
            tau = 0.5 * (best[g - 1] + best[g - 2])
            cut = Run(root, "cut", deck(f"1, 20, 10, 2, 0.1, {tau:.6e}, 0"))
            if [int(r[0]) for r in cut.rows("solution_errors.out")] != list(range(1, g)):
                fail(f"rows {[r[0] for r in cut.rows('solution_errors.out')]}, expected 1..{g - 1}")
            if not re.search(rf"Terminated: Termination criteria met at iteration +{g}\b", cut.screen):
                fail(f"no termination line for generation {g}", cut.screen)
            if cut.info("  Termination at iteration") != [str(g)]:
                fail("echo of the termination")
        elif CASE == "progress":
            run = Run(root, "a", deck("1, 10, 3, 2, 0.1, 0.0, 0"))
            got = re.findall(r"Progress \[%\] = +(\d+)", run.screen)
            if got != ["66", "100"]:
                fail(f"progress lines {got}")
        elif CASE == "no_mutation_copies_the_best":
            # mu = 0: children between their parents, individual 1 and the m
            # local variants exact copies of the best.
            run = Run(root, "a", deck("1, 10, 2, 2, 0.0, 0.0, 0"))
            # Generation 2 is built from the best of generation 1: individual
            # 1 and its m = 2 variants are the same point.
            rows = run.rows("design_variables.out")
            if not (rows[0][1:] == rows[1][1:] == rows[2][1:]) or rows[3][1:] == rows[0][1:]:
                fail(f"individuals 1-4: {rows[:4]}")
        elif CASE == "targets_in_fields_1_and_3":
            extra = "*TABLE\n7, 2\n0.0, 2.0\n1.0, 5.0\n"
            run = Run(root, "a", deck("1, 9, 1, 2, 0.1, -1.0, 1", "5, 0, 7", model=LINE + extra))
            rows = run.rows("solution_errors.out")
            if len(rows) != 1 or float(rows[0][3]) != 0.0:
                fail(f"rows {rows}")
            if [l.split()[2] for l in run.text("kestrom.info").splitlines()
                    if l.startswith("  Target data")] != ["1", "3"]:
                fail("echo rows of the targets")
            # The average over T = 2 targets.
            e1, e3 = float(rows[0][2]), float(rows[0][4])
            if abs(float(rows[0][1]) - (e1 + e3) / 2) > 1e-3 * max(1.0, e1 + e3):
                fail(f"average {rows[0][1]} of {e1} and {e3}")
        elif CASE == "zero_measured_value_counts":
            # Rows (0, 0) and (1, 2) fitted by 2 X1 + D1 with D1 on the grid
            # {0, 1, 2}: individual 1 (D1 = 0) fits row 2 exactly and row 1
            # adds 0 though f = 0 there; D1 = 1 errs 50 % on row 2, and the
            # target error divides by both rows: 25 %.
            model = "*FUNCTION\n1\n2.0*X1 + D1\n*TABLE\n5, 2\n0.0, 0.0\n1.0, 2.0\n"
            run = Run(root, "a", deck("1, 3, 1, 2, 0.1, -1.0, 1", limits=("0.0, 2.0",), model=model))
            if [float(v) for v in run.info("    Optimum")] != [0.0]:
                fail(f"optimum {run.info('    Optimum')}")
            # A grid whose best point is D1 = 1: 25 %.
            run = Run(root, "b", deck("1, 3, 1, 2, 0.1, -1.0, 1", limits=("1.0, 3.0",), model=model))
            if abs(float(run.rows("solution_errors.out")[0][1]) - 25.0) > 1e-9:
                fail(f"error {run.rows('solution_errors.out')[0][1]}, expected 25")
        elif CASE == "one_row_damage_target":
            for kind, limits in (("2", ("1.0, 2.0", "0.5, 1.0", "0.0, 0.1", "0.1, 0.2")),
                                 ("3", ("0.5, 1.0", "0.0, 1.0"))):
                model = "*TABLE\n5, 3\n0.33, 1.0, 0.0\n"
                run = Run(root, "t" + kind, deck(f"{kind}, 16, 1, 2, 0.1, -1.0, 1", limits=limits,
                                                 model=model))
                rows = run.rows("solution_errors.out")
                if float(rows[0][2]) != 100.0:
                    fail(f"type {kind}: one-row target error {rows[0][2]}, expected 100")
        elif CASE == "equal_best_later_wins":
            # Type 3 with D3 = 0: the fracture strain is D1 + D2; the grid
            # {1, 2, 3} x {0, 1, 2} meets the increment 3 exactly three times.
            model = "*TABLE\n5, 2\n0.0, 0.0\n0.0, 3.0\n"
            run = Run(root, "a", deck("3, 9, 1, 2, 0.1, 0.0, 1", limits=("1.0, 3.0", "0.0, 2.0"),
                                      model=model))
            if [float(v) for v in run.info("    Optimum")] != [1.0, 2.0]:
                fail(f"optimum {run.info('    Optimum')}, expected the later (1, 2)")
            if float(run.rows("solution_errors.out")[0][1]) != 0.0:
                fail("error of the exact fracture strain is not 0")
        elif CASE == "hosford_coulomb_uniaxial":
            # Uniaxial tension (triaxiality 1/3, Lode parameter 1): the
            # fracture strain is b whatever a, c and n; increments adding up
            # to b = 0.4 give error 0 for both grid values of b's neighbours.
            model = ("*TABLE\n5, 3\n0.333333333333333, 1.0, 0.0\n0.333333333333333, 1.0, 0.1\n"
                     "0.333333333333333, 1.0, 0.4\n")
            run = Run(root, "a", deck("2, 16, 1, 2, 0.1, -1.0, 1",
                                      limits=("1.0, 2.0", "0.4, 0.8", "0.0, 0.1", "0.1, 0.2"),
                                      model=model))
            rows = run.rows("design_variables.out")
            if float(run.rows("solution_errors.out")[0][1]) > 1e-8:
                fail(f"error {run.rows('solution_errors.out')[0][1]}")
            if float(run.info("    Optimum")[1]) != 0.4:
                fail(f"optimum b {run.info('    Optimum')}")
        elif CASE == "all_inactive_small_population":
            model = "*TABLE\n5, 2\n0.0, 0.0\n0.0, 1.0\n"
            run = Run(root, "a", deck("3, 4, 2, 2, 0.1, 0.0, 0", limits=("-2.0, -1.0",), model=model))
            if len(run.rows("solution_errors.out")) != 2:
                fail("a population of 4 with no active individual did not go on")
        elif CASE == "build_unchanged":
            # Expressions that read no X or D: the run is the same as without
            # the fitting.
            with_fit = Run(root, "with", deck("1, 9, 2, 2, 0.1, 0.0, 1"))
            text = deck("1, 9, 2, 2, 0.1, 0.0, 1")
            text = text[:text.index("*OPTIMIZATION_GA")] + text[text.index("*NODE"):]
            without = Run(root, "without", text)
            for name in ("node.out", "energy.out"):
                a = [l for l in with_fit.text(name).splitlines() if not l.startswith("#")]
                b = [l for l in without.text(name).splitlines() if not l.startswith("#")]
                if a != b or not a:
                    fail(f"{name} differs with the fitting")
            # A load that draws from the run's random sequence (rnd) draws the
            # same numbers with the fitting as without it.
            load = "*FUNCTION\n9\n0.5 + rnd\n*LOAD_FORCE\n0, 7, 1, 9\n"
            text = deck("1, 9, 2, 2, 0.1, 0.0, 0", extra=load)
            drawing = Run(root, "drawing", text)
            plain = Run(root, "plain", text[:text.index("*OPTIMIZATION_GA")] + text[text.index("*NODE"):])
            a = [l for l in drawing.text("node.out").splitlines() if not l.startswith("#")]
            b = [l for l in plain.text("node.out").splitlines() if not l.startswith("#")]
            if a != b or not a:
                fail("a load drawing random numbers differs with the fitting")
        elif CASE == "stops":
            line = LINE
            wide = "*TABLE\n6, 9\n" + ", ".join(["1.0"] * 9) + "\n"
            narrow = "*TABLE\n6, 3\n1.0, 2.0, 3.0\n"
            cases = [
                ("table", deck("1, 9, 2, 2, 0.1, 0.0, 1", "4"), "Error: Invalid table id."),
                ("columns", deck("1, 9, 2, 2, 0.1, 0.0, 1", "5, 6", model=line + narrow),
                 "Error: Inconsitent number of data columns in tables"),
                ("wide", deck("1, 9, 2, 2, 0.1, 0.0, 1", "6", model=line + wide),
                 "Error: Define number of data columns in tables (maximum of 8)"),
                ("population", deck("1, 7, 2, 2, 0.1, 0.0, 0", limits=("0, 1",) * 3),
                 "Error: Increase population"),
                ("type", deck("4, 9, 2, 2, 0.1, 0.0, 1"), "Error: Invalid optimization type"),
                ("nobody", deck("3, 20, 2, 2, 0.1, 0.0, 0", limits=("-2.0, -1.0",),
                                model="*TABLE\n5, 2\n0.0, 0.0\n0.0, 1.0\n"),
                 "Error: No individual generates error less than 1000%. Redefine range of design "
                 "variables."),
                ("few", deck("3, 40, 2, 2, 0.1, 0.0, 1", limits=("-39.0, 1.0",),
                             model="*TABLE\n5, 2\n0.0, 0.0\n0.0, 1.0\n"),
                 "Error: Less than 5% of population active. Redefine range of design variables."),
            ]
            for name, text, message in cases:
                run = expect_stop(root, name, text, message)
                if name == "few" and not re.search(
                        r"Design variables of best individual in population = *\n +1(\.0*)?\s*$", run.screen):
                    fail("the best design variables are not listed", run.screen)
            # Input the fitting cannot take, named by command, line and field.
            # (name, deck, card line after the command line, field)
            fields = [
                ("eleven", deck("1, 9, 2, 2, 0.1, 0.0, 0", limits=("0.0, 1.0",) * 11), 13, 1),
                ("start", deck("1, 9, 2, 2, 0.1, 0.0, 2"), 1, 7),
                ("grid", deck("1, 9, 2, 2, 0.1, 0.0, 1", limits=()), 1, 7),
                ("iterations", deck("1, 9, 0, 2, 0.1, 0.0, 1"), 1, 3),
                ("targets", deck("1, 9, 2, 2, 0.1, 0.0, 1", "0"), 2, 1),
                # A command that ends after card 1 has no targets either.
                ("no_card_2", deck("1, 9, 2, 2, 0.1, 0.0, 1").replace("5\n0.0, 4.0\n0.0, 6.0\n", ""), 2, 1),
            ]
            for name, text, offset, field in fields:
                run = Run(root, name, text, rc=1)
                line = text.splitlines().index("*OPTIMIZATION_GA") + 1 + offset
                if f"Error in command *OPTIMIZATION_GA at line {line},{field} " not in run.screen:
                    fail(f"{name}: the message does not name line {line}, field {field}", run.screen)
        elif CASE == "specimen_builtin":
            # A force of specimen(0.25) 1e-9 = (2.5e8 + 0.25 1.2e9) 1e-9 = 0.55 N
            # on node 7 moves it as the force 0.55 does.
            def load(expression, specimen=True):
                text = "*KEYWORD\n*TIME\n2.0e-6\n*OUTPUT\n1.0, 2.0e-7\n*FUNCTION\n9\n"
                text += expression + "\n*LOAD_FORCE\n0, 7, 1, 9\n"
                if specimen:
                    text += "*SPECIMEN\n1\n0, 0, 0, 0, 2.5e8, 1.2e9, 0.0, 1.0\n0.01\n"
                return text + CUBE + "*END\n"
            table = Run(root, "table", load("specimen(0.25)*1.0e-9"))
            plain = Run(root, "plain", load("0.55", specimen=False))
            a = [l for l in table.text("node.out").splitlines() if not l.startswith("#")]
            b = [l for l in plain.text("node.out").splitlines() if not l.startswith("#")]
            if a != b or not a:
                fail("the load of the specimen table differs from the load of its value")
            # The two files go to the working folder, not to the output folder.
            os.makedirs(os.path.join(root, "folder", "out"))
            folder = Run(root, "folder/run", load("specimen(0.25)*1.0e-9"), args=("o=../out",))
            for name in ("specimen_slope.out", "specimen_voce.out"):
                if os.path.exists(os.path.join(root, "folder", "out", name)):
                    fail(f"{name} went to the output folder")
                folder.text(name)
            none = Run(root, "none", load("specimen(0.25)*1.0e-9", specimen=False), rc=1)
            if "reads the table of the deck's one *SPECIMEN command" not in none.screen:
                fail("specimen without a SPECIMEN command", none.screen)
        else:
            fail("unknown case " + CASE)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("passed")


if __name__ == "__main__":
    main()
