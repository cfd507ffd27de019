#!/usr/bin/env python3
"""Runs stopped while writing: the two-part deck under a file-size limit
(RLIMIT_FSIZE; a write that would grow a file past k bytes fails, and the
solver, which ignores SIGXFSZ, stops with exit code 1 naming the file) for
a table of k. Every frame file under its final name parses whole, and the
main file parses whole up to at most one torn last record.
usage: killed_zek.py <kestrom> <deck>"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

# The result-database reader of scripts/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import zek  # noqa: E402


def run(exe, deck, limit):
    work = tempfile.mkdtemp(prefix="kestrom_killed_zek_%d_" % os.getpid())
    shutil.copy(deck, work)

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    done = subprocess.run([exe, "i=" + os.path.basename(deck)], cwd=work, preexec_fn=limited,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=300)
    return work, done.returncode


def main():
    exe, deck = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    killed = torn_files = cut_frames = 0
    # Past the logs, inside the initial records, inside a frame file, and in
    # the appends of the main file.
    for limit in [200, 2000, 3000, 3500, 4000, 5000, 6000, 8000, 12000, 16000, 20000, 22000,
                  24000, 40000]:
        work, rc = run(exe, deck, limit)
        try:
            if rc == -signal.SIGXFSZ:
                print("FAILED: limit %d: the run was ended by SIGXFSZ" % limit)
                sys.exit(1)
            killed += rc == 1
            for name in sorted(os.listdir(work)):
                path = os.path.join(work, name)
                if name == "kestrom.zek":
                    data = open(path, "rb").read()
                    head, records, torn = zek.parse(data, True, allow_torn=True)
                    # Cut the torn record as a continued run does: the rest
                    # parses whole.
                    if torn:
                        torn_files += 1
                        end = records[-1].offset + records[-1].length if records else 20
                        zek.parse(data[:end], True)
                elif name.endswith(".zek"):
                    zek.read(path, False)
                elif name.endswith(".zek.tmp"):
                    cut_frames += 1
        except zek.Malformed as fault:
            print("FAILED: limit %d: %s" % (limit, fault))
            sys.exit(1)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    # Some stops fall into an append of the main file (a cut frame file
    # keeps its temporary name, and other files often reach a limit first).
    if killed < 5 or torn_files < 1:
        print("FAILED: %d runs stopped, %d torn main files, %d cut frame files"
              % (killed, torn_files, cut_frames))
        sys.exit(1)
    print("ok: %d runs stopped, %d torn main files, %d cut frame files"
          % (killed, torn_files, cut_frames))


if __name__ == "__main__":
    main()
