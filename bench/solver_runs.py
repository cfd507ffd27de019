"""Runs of the solver for the deck benchmarks: a deck run on one thread, best
of three by a chosen clock, and the readers of the solver's clocks (the
labelled values of kestrom.info or of the screen) and of its cycle count."""
import os
import subprocess


def labelled_values(lines):
    """Every line that ends in a number, as label -> value."""
    found = {}
    for line in lines:
        words = line.rsplit(None, 1)
        if len(words) == 2:
            try:
                found[words[0].strip()] = float(words[1])
            except ValueError:
                pass
    return found


def info_clocks(folder):
    with open(os.path.join(folder, "kestrom.info")) as f:
        return labelled_values(f)


def info_count(folder, label):
    """Sum of the counts on the kestrom.info lines that begin with label."""
    with open(os.path.join(folder, "kestrom.info")) as f:
        return sum(int(line.split()[-1]) for line in f if line.startswith(label))


def last_cycle(folder):
    with open(os.path.join(folder, "dt.out")) as f:
        return max(int(float(l.split()[13])) for l in f if not l.startswith("#"))


def best_of_three(exe, text, folder, read, score, threads=1):
    """Runs the deck three times on one thread (or `threads`) in folder;
    read(folder, screen) gives each run's result, and the one with the
    smallest score(result) is returned."""
    best = None
    for _ in range(3):
        with open(os.path.join(folder, "b.k"), "w") as f:
            f.write(text)
        env = dict(os.environ, OMP_NUM_THREADS=str(threads))
        done = subprocess.run([exe, "i=b.k"], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=env, text=True)
        if done.returncode != 0:
            raise RuntimeError("run failed in %s" % folder)
        result = read(folder, done.stdout)
        if best is None or score(result) < score(best):
            best = result
    return best
