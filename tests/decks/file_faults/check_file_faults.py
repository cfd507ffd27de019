"""Files that can not be written, on the real executable: a file-size limit
(as a full disk gives) and files that fail every write (links to
/dev/full). A run that loses a write stops with exit code 1 (2 for the
restart dump, as for any restart file it can not write), naming the file
under " Error: Unable to write data to disk.", never "Termination"; no file
stays cut under its final name: a history ends with its last whole row,
kestrom.bnfo, the element set files and the dump are absent rather than cut.
Cases on other decks take them from the deck folder of elastic_bar.k.
Usage: check_file_faults.py <kestrom> <elastic_bar.k> <case>."""
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile

FAULT = " Error: Unable to write data to disk."


def run(exe, folder, limit=None):
    def limited():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    # restore_signals (the default) gives the solver the default SIGXFSZ
    # action, which would end it without a word.
    done = subprocess.run([exe, "i=deck.k"], cwd=folder, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120,
                          preexec_fn=limited)
    return done.returncode, done.stdout.decode(errors="replace")


def deck(source, folder, dumps=False):
    text = open(source).read()
    if dumps:
        # A dump every 5e-5 s and at the end.
        text = text.replace("    1.0e-3    1.0e-5    1.0e-3\n", "    1.0e-3    1.0e-5    5.0e-5\n")
        assert "5.0e-5\n" in text
    with open(os.path.join(folder, "deck.k"), "w") as f:
        f.write(text)


def expect(rc, screen, code, lines, success="Termination at time"):
    """success: the screen line that a run losing the file must not reach."""
    if rc != code:
        raise AssertionError("exit code %d, expected %d\n%s" % (rc, code, screen[-1500:]))
    if success in screen:
        raise AssertionError("the run reports %r\n%s" % (success, screen[-1500:]))
    for line in lines:
        if line not in screen.splitlines():
            raise AssertionError("missing %r\n%s" % (line, screen[-1500:]))


def rows_whole(folder):
    """Every history ends with a line end, and every row has the columns of
    the first row of its file."""
    for name in os.listdir(folder):
        if not name.endswith(".out"):
            continue
        text = open(os.path.join(folder, name)).read()
        if text and not text.endswith("\n"):
            raise AssertionError("%s ends inside a line" % name)
        rows = [l.split() for l in text.splitlines() if l.strip() and not l.startswith("#")]
        if rows and any(len(r) != len(rows[0]) for r in rows):
            raise AssertionError("%s holds a cut row" % name)


def history_rows(exe, source, work):
    """12 KiB per file: the frame files fit, part.out does not."""
    deck(source, work)
    rc, screen = run(exe, work, limit=12 * 1024)
    expect(rc, screen, 1, [FAULT, " File: part.out (File too large)"])
    rows_whole(work)
    with open(os.path.join(work, "kestrom.err")) as f:
        if "#E# # # #Error: Unable to write data to disk.#\n" not in f.read():
            raise AssertionError("kestrom.err lacks the record")


def other_deck(source, relative):
    return os.path.join(os.path.dirname(os.path.dirname(source)), relative)


def failing_file(name, error, relative=None, files=(), success="Termination at time"):
    """name links to /dev/full; relative names another deck; files are
    (name, text) put beside the deck; success as for expect."""
    def case(exe, source, work):
        deck(other_deck(source, relative) if relative else source, work)
        for extra, text in files:
            with open(os.path.join(work, extra), "w") as f:
                f.write(text)
        os.symlink("/dev/full", os.path.join(work, name))
        rc, screen = run(exe, work)
        final = name[:-4] if name.endswith(".tmp") else name
        expect(rc, screen, 1, [FAULT, " File: %s (%s)" % (final, error)], success)
        if final != name and os.path.lexists(os.path.join(work, final)):
            raise AssertionError("%s left under its final name" % final)
        rows_whole(work)
    return case


def failing_frame(frame):
    """The temporary file of result frame `frame` links to /dev/full: the run
    stops naming the frame file, which is not left under its final name,
    and the main file lists no frame from `frame` on."""
    name = "kestrom_%04d.zek" % frame

    def case(exe, source, work):
        deck(source, work)
        os.symlink("/dev/full", os.path.join(work, name + ".tmp"))
        rc, screen = run(exe, work)
        expect(rc, screen, 1, [FAULT + " File: %s (No space left on device)" % name])
        if os.path.lexists(os.path.join(work, name)):
            raise AssertionError("%s left under its final name" % name)
        if frames_listed(os.path.join(work, "kestrom.zek")) != list(range(frame)):
            raise AssertionError("kestrom.zek lists frames %s" % frames_listed(
                os.path.join(work, "kestrom.zek")))
        rows_whole(work)
    return case


def frames_listed(path):
    """The frame numbers of the frame records (kind 1000) of a main file."""
    data = open(path, "rb").read()
    at, frames = 20, []
    while at + 12 <= len(data):
        length, kind, frame = struct.unpack_from("<Iii", data, at)
        if length < 4:
            break
        if kind == 1000:
            frames.append(frame)
        at += length
    return frames


def dump(exe, source, work):
    """The dump (1.5 MB) exceeds a limit of 1 MB that every other file keeps."""
    deck(source, work, dumps=True)
    rc, screen = run(exe, work, limit=1000 * 1000)
    if rc != 2 or "Error: can not write restart dump file kestrom_database1.bin" not in screen:
        raise AssertionError("exit code %d\n%s" % (rc, screen[-1500:]))
    left = [n for n in os.listdir(work) if n.startswith("kestrom_database")]
    if left:
        raise AssertionError("left behind: %s" % left)
    rows_whole(work)


CASES = {
    "history_rows": history_rows,
    # Written under a temporary name until the model is built.
    "binary_info": failing_file("kestrom.bnfo.tmp", "No space left on device"),
    # Its few lines fail only when the cycle flushes them.
    "attention_flush": failing_file("kestrom.att", "No space left on device"),
    "dump": dump,
    # A motion curve of a coordinate system, appended at every output time.
    "csys_curve": failing_file("csys_curve_vx_12.k", "No space left on device",
                               "csys/rotating_block.k"),
    # The element set file of DEFINE_ELEMENT_SET, written whole after the
    # termination line: the run ends before its timing summary.
    "element_set": failing_file("element_set_7.k.tmp", "No space left on device",
                                "element_sets/padding_block.k", success=" total time "),
    # The result frames of the start and of the end: the writer thread
    # writes them while the run goes on; the failure stops the run at the
    # next frame or at its end.
    "frame_start": failing_frame(0),
    "frame_end": failing_frame(1),
    # The log of the run-time command file.
    "interact_log": failing_file("kestrom_interact.log", "No space left on device",
                                 "empty_model.k",
                                 [("kestrom_interact.txt", "set, term, 0.005\n")]),
}

if __name__ == "__main__":
    exe, source, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    work = tempfile.mkdtemp(prefix="kestrom_file_faults_%d_" % os.getpid())
    try:
        CASES[case](exe, source, work)
    except (AssertionError, OSError, ValueError) as fault:
        print("FAILED: %s" % fault)
        sys.exit(1)
    finally:
        shutil.rmtree(work, ignore_errors=True)
