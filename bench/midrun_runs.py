"""The run that writes the restart dump a bench's mid-run mode reads: the
deck written into its folder as deck.k and run there with passive waits."""
import glob
import os
import subprocess


def run_to_dump(kestrom, text, folder, threads, indent=""):
    """Runs `text` in `folder` on `threads` threads. Returns the path of its
    first dump and the run's screen text; the dump is None (and why is
    printed) when the run failed or wrote none."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "deck.k"), "w") as f:
        f.write(text)
    env = dict(os.environ, OMP_NUM_THREADS=str(threads), OMP_WAIT_POLICY="passive")
    done = subprocess.run([kestrom, "i=deck.k"], cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    out = done.stdout.decode(errors="replace")
    dumps = sorted(glob.glob(os.path.join(folder, "kestrom_database*.bin")))
    if done.returncode != 0 or not dumps:
        print("%s%s: no dump (exit %d)\n%s" % (indent, folder, done.returncode, out[-1500:]))
        return None, out
    return dumps[0], out
