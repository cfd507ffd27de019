"""Running one deck in a fresh folder for a check script and judging it with
the script's check of the named case."""
import os
import shutil
import subprocess
import tempfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def print_failure(fault, screen, case=None, tail=20):
    """The failure, then the last non-blank lines of the run's screen output."""
    print("FAILED%s: %s" % (" (%s)" % case if case else "", fault))
    print("---- last lines of the output ----")
    lines = [l for l in screen.replace("\r", "\n").split("\n") if l.strip()]
    print("\n".join(lines[-tail:]))


def run_case(argv, cases, prefix="kestrom_case_", timeout=150):
    """argv: <kestrom> <case> <deck>. Runs the deck in a scratch folder, then
    cases[case]() there; prints the failure and the last lines of the run's
    output and returns 1 when the run or the check fails, else 0."""
    exe, case, deck = os.path.abspath(argv[1]), argv[2], os.path.abspath(argv[3])
    work = tempfile.mkdtemp(prefix="%s%d_" % (prefix, os.getpid()))
    try:
        shutil.copy(deck, work)
        os.chdir(work)
        run = subprocess.run([exe, "i=" + os.path.basename(deck)], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        screen = run.stdout.decode(errors="replace")
        try:
            check(run.returncode == 0, "exit code %d" % run.returncode)
            check("Termination at time" in screen, "the run did not end normally")
            cases[case]()
        except (Failure, OSError, ValueError, IndexError, ZeroDivisionError,
                StopIteration) as fault:
            print_failure(fault, screen)
            return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0


def in_scratch(prefix, case, body):
    """Runs body() in a fresh scratch folder (removed afterwards). body returns
    the screen output of its run, or raises Failure; prints the failure and
    the run's last lines and returns 1 on one, else 0."""
    work = tempfile.mkdtemp(prefix="%s%d_" % (prefix, os.getpid()))
    screen = [""]
    try:
        os.chdir(work)
        body(screen)
    except (Failure, OSError, ValueError, IndexError, KeyError) as fault:
        print_failure(fault, screen[0], case, tail=15)
        return 1
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)
    return 0
