#!/usr/bin/env python3
"""gpu.info of the coarse Taylor bar on one and three emulated host devices.

usage: run_case.py <kestrom> <taylor_bar.py> <case>

The example generator writes the coarse bar (`taylor_bar.py 3 2 36`: 756
linear hexahedra, 1,109 nodes, copper JC), this script adds the GPU command
in front of its *TIME (one device: *GPU "1, 1"; three devices: *GPU_ADVANCED
with time integration on device 0 and the elements on devices 0, 1 and 2)
and runs it in a scratch folder with the device count and memory fixed
through the host device's environment.

The golden files under golden/ are written by hand from the report texts:
"{version}" stands for the solver version the run shows on screen, "<t>"
for one timing field (ten columns, seconds with three decimals). Their
memory rows are worked out from the modules' array tables (each module's
tracked bytes in whole 2 MB units):

- General: per planned GPU one coordinate and one force array of 3 x 1,110
  doubles (26,640 bytes), each counted in whole 2 MB units: 4 MB per GPU.
- Element processing, the family of 756 hexahedra before the split (ne 756,
  8 points, npt = nslot = 6,048, 9-word inverse Jacobians, 1,110 nodes,
  8 JC history words per point, stresses on the device, no damping, no
  curves): 820 bytes per point (inverse Jacobians 2 x 72, F and initial F
  144, R 72, U and its inverse 96, two strain increments 96, strain and
  stress 96, volumes 16, point energy 4, scratch 96, temperature 8, damage,
  plastic strain and failure flags 12, slot key, index and position 12,
  slot forces 24), 64 per element (status, rigid, initial-F and restored
  flags, connectivity 32, size 8, element energy, regularised strain), 8 per
  node, the shape-function table of 1,536, the history of 387,072 and the
  sort pool of (2 x 6,048 + 17,536) x 4: 5,523,760 bytes, in 2 MB units
  6 MB (an equation of state or variable stiffness would add at most
  133,056 bytes, still 6 MB).
- Time integration (1,110 nodes, 8 x 756 node-element entries): about
  0.35 MB, 2 MB.
- No context size on the host device, so no CUDA context row: 12 MB in all
  on one device, 20 MB on three (General 3 x 4).

The contact deck (`taylor_bar.py 3 2 36 contact`: the bar on an elastic
steel block through a frictionless contact, *GPU "1, 1, 0, 1" with the
contact search on the device) adds the contact module's rows: "Polygon" and
"Contact" in the memory usage, and in the timing table the contact module
with its "setup", "sort", "broad" and "fine" rows and the polygon module with
"setup" and "group", between the element processing and the time
integration. Its memory rows follow from the array tables as
contact_deck_rows() below computes them: Polygon 637,792 bytes (2 MB),
Contact 2,065,504 bytes of search lists and 774,600 of contact points, 2 MB
each (4 MB), Element processing 9,253,856 bytes (10 MB).

The fault cases inject through the host device's environment: a launch
fault in cycle 10 (a kernel error report, a last result frame, exit code
1), an allocation fault in the set-up (the allocation report, exit code 1)
and a device memory of 10 MB, below the 12 MB the run needs (the memory
allocation error and its table, exit code 1)."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "scripts"))
import zek  # noqa: E402
sys.path.insert(0, os.path.join(HERE, ".."))
from gpu_info_text import first_difference, golden_text, gpu_info, version  # noqa: E402

ONE = "*GPU\n1, 1\n"
# Cards 1 (time integration) and 2 (element GPUs), then three empty rows.
THREE = "*GPU_ADVANCED\n1, 0\n3, 0, 1, 2\n0\n0\n0\n"
ONE_ENV = {"KESTROM_HOST_DEVICES": "1", "KESTROM_HOST_DEVICE_MEMORY": "4000"}
THREE_ENV = {"KESTROM_HOST_DEVICES": "3", "KESTROM_HOST_DEVICE_MEMORY": "4000,3000,2000"}
SUPPORT = ("Check if the problem is already answered on our support page.\n",
           "If not, please report this problem to your distributor.\n")


# The bar on an elastic block through a contact instead of its wall, with
# the nodal stages, the elements and the contact search on the device.
CONTACT = "*GPU\n1, 1, 0, 1\n"


def bar_deck(gpu, ascii_interval=None):
    contact = ["contact"] if gpu == CONTACT else []
    text = subprocess.run([sys.executable, GENERATOR, "3", "2", "36"] + contact, check=True,
                          capture_output=True, text=True).stdout
    assert text.count("\n*TIME\n") == 1, "no single *TIME in the generated deck"
    text = text.replace("\n*TIME\n", "\n" + gpu + "*TIME\n")
    if ascii_interval is not None:
        # A history row every cycle, to tell the cycle of a fault.
        assert text.count("\n1.0e-5, 1.0e-6\n") == 1, "no output card in the generated deck"
        text = text.replace("\n1.0e-5, 1.0e-6\n", "\n1.0e-5, %s\n" % ascii_interval)
    return text


def units(nbytes):
    """A module's bytes as its memory row shows them: MB in whole 2 MB units."""
    return 2 * -(-nbytes // (2 << 20))


def contact_deck_rows():
    """The memory rows of the contact deck from the modules' array tables.
    The deck: 756 + 500 linear hexahedra, N = 1,836 nodes, F = 4,277 faces
    (four nodes each) of which 1,018 are exterior, split into P = 2,036
    contact triangles with W = 9,162 contact points; candidate capacity
    V = 30; sort pools hold 17,536 spare keys."""
    n, e, f, p, w, v = 1836, 1256, 4277, 2036, 9162, 30
    # Per triangle 152 bytes (activity, corners 16, three location pairs 24,
    # allowance, curvature pair 8, element pair 8, part, face, face type,
    # node start, normal and area 16, altitude, sphere 16, two widths, hash
    # key and index, sorted sphere 16 and activity); start and end of the
    # 10 P + 2 cells; current and previous single coordinates per node; face
    # type and node start per face, the face node list; 1,000 width bins and
    # three groups' ends and widths.
    polygon = 152 * p + 8 * (10 * p + 2) + 32 * n + 8 * f + 4 * 4 * f + 4 * 1000 + 3 * 8
    # Candidate and contact counts, V candidates, four list ids and four
    # float4 list entries per point; group key and index per triangle; the
    # occupied cell box with the part range and the two other-part boxes
    # (20 words); the sort pool of 2 max(W, P) keys. The contact points:
    # owner, location pair, order, node start, two float4 and three doubles
    # per point, and the sort pool of P keys.
    search = 4 * 2 * w + 4 * v * w + 16 * w + 64 * w + 8 * p + 4 * 20 + 4 * (2 * w + 17536)
    points = 76 * w + 4 * (p + 17536)
    # One family of the 1,256 hexahedra (8 points each): 820 bytes per point,
    # 64 per element, 8 per node and the 1,536 of the shape table as in the
    # bar's row; a history of 8 JC words per point of the bar and 10 elastic
    # words per point of the block; six stiffness values per element (the
    # elastic model rewrites them); the sort pool of 2 npt keys.
    npt = 8 * e
    element = (820 * npt + 64 * e + 8 * n + 1536 + 8 * (8 * 8 * 756 + 10 * 8 * 500) + 8 * 6 * e +
               4 * (2 * npt + 17536))
    assert (polygon, search, points, element) == (637792, 2065504, 774600, 9253856)
    return {"Polygon": units(polygon), "Contact": units(search) + units(points),
            "Element processing": units(element)}


def check_contact_rows():
    """The golden file's memory rows of the contact deck are those of the
    array tables."""
    text = golden("contact_one_device.info", "")
    usage = text[text.index("[ INITIAL MEMORY USAGE ]"):text.index("[ GPU TIMING INFO ]")]
    for row, mb in contact_deck_rows().items():
        m = re.search(r"\n  %s: +(\d+) MB " % re.escape(row), usage)
        assert m and int(m.group(1)) == mb, "golden %s row is not the %d MB of the tables" % (row, mb)


def check_contact_golden(work):
    check_contact_rows()
    check_golden(work, CONTACT, ONE_ENV, "contact_one_device.info")


def run(work, deck, env, threads=2, options=None):
    with open(os.path.join(work, "bar.k"), "w") as f:
        f.write(deck)
    full = dict(os.environ, OMP_NUM_THREADS=str(threads), **env)
    for key in [k for k in full if k.startswith("KESTROM_HOST_") and k not in env]:
        del full[key]
    full.pop("KESTROM_GPU_CPU_ARITHMETIC", None)
    args = [EXE] + (options if options is not None else ["i=bar.k"])
    p = subprocess.run(args, cwd=work, env=full, stdin=subprocess.DEVNULL, capture_output=True,
                       text=True, timeout=900)
    return p.returncode, p.stdout, p.stderr


def golden(name, solver_version):
    return golden_text(HERE, name, solver_version)


def planning_and_usage(name, solver_version):
    """The golden file up to its timing report: planning and memory usage
    (ending with the line end of its last row)."""
    text = golden(name, solver_version)
    return text[:text.index("\n[ GPU TIMING INFO ]")]


def check_golden(work, gpu, env, name):
    rc, out, err = run(work, bar_deck(gpu), env)
    assert rc == 0, "exit code %d\n%s%s" % (rc, out[-2000:], err)
    assert "Termination at time" in out, "the run did not end normally"
    text = gpu_info(work)
    assert text is not None, "no gpu.info"
    diff = first_difference(text, golden(name, version(out)))
    assert diff is None, "gpu.info: %s\n%s" % (diff, text)


def check_list_gpu(work):
    rc, out, err = run(work, "", THREE_ENV, options=["--list-gpu"])
    assert rc == 0, "exit code %d\n%s%s" % (rc, out, err)
    want = golden("list_gpu_three.txt", "")
    assert out == want, "--list-gpu:\n%r\nexpected\n%r" % (out, want)


def support_note(indent):
    return "".join(indent + line for line in SUPPORT) + indent + r"https://\S+\n\n"


def fault_cycle(work):
    """(cycle of the last frame, its time): the cycle counted from the
    per-cycle history rows of dt.out (time, ..., steps, clock)."""
    db = zek.Database(work)
    frames = db.frames()
    assert len(frames) >= 2, "no last frame after the start frame: %r" % frames
    last_time = frames[-1][1]
    rows = []
    with open(os.path.join(work, "dt.out")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                fields = line.split()
                rows.append((float(fields[0]), int(float(fields[-2]))))
    if not rows:
        return 1, last_time
    time, steps = rows[-1]
    if abs(time - last_time) <= 1e-6 * max(abs(last_time), 1e-30):
        return steps, last_time
    assert time < last_time, "last history row at %g after the last frame at %g" % (time, last_time)
    return steps + 1, last_time


def history_cycle(work):
    """The cycle after the last per-cycle history row of dt.out."""
    steps = 0
    with open(os.path.join(work, "dt.out")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                steps = int(float(line.split()[-2]))
    return steps + 1


def run_launch_fault(work, after, gpu=ONE):
    env = dict(ONE_ENV, KESTROM_HOST_FAIL_LAUNCH="9,%d" % after)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    rc, out, err = run(work, bar_deck(gpu, "1.0e-12"), env)
    return rc, out, err


def check_launch_fault(work, gpu=ONE, name="one_device.info", high=4000):
    """The first launch of cycle 10 fails: found as the fewest clean launches
    that let nine cycles through."""
    low = 0  # cycle(low) < 10 <= cycle(high)
    while high - low > 1:
        mid = (low + high) // 2
        rc, out, err = run_launch_fault(work, mid, gpu)
        if rc == 255 and "during sort" in err:
            # A fault inside a sort ends the run at once (exit status 255),
            # without a last frame: its cycle follows the last history row.
            cycle = history_cycle(work)
        else:
            assert rc == 1, "launch fault after %d launches: exit code %d\n%s" % (mid, rc, err)
            cycle = fault_cycle(work)[0]
        if cycle >= 10:
            high = mid
        else:
            low = mid
    rc, out, err = run_launch_fault(work, high, gpu)
    assert rc == 1, "exit code %d, expected 1" % rc
    cycle, time = fault_cycle(work)
    assert cycle == 10, "the fault landed in cycle %d" % cycle
    assert time > 0.0
    # The last frame holds the state of cycle 10.
    frame = zek.Database(work).frame(len(zek.Database(work).frames()) - 1)
    assert len(frame.array("Coordinate")) > 0, "last frame without coordinates"
    report = (r"CUDA error \[device 0\]: (\w+) in file <cuda_src/\w+>, line \d+ : "
              r"invalid configuration argument \[9\]\.\n")
    m = re.fullmatch(" " + report + support_note(" "), err)
    assert m, "standard error:\n%s" % err
    text = gpu_info(work) or ""
    head = planning_and_usage(name, version(out))
    assert text.startswith(head), "gpu.info before the report:\n%s" % text
    rest = text[len(head):]
    assert re.fullmatch(r"\n\[ CUDA KERNEL ERROR \]\n\n  " + report + support_note("  "), rest), (
        "gpu.info after the usage section:\n%s" % rest)
    assert m.group(1) in rest, "the log names another kernel than standard error"


ALLOCATION_REPORT = (r"\n\[ CUDA MEMORY ALLOCATION ERROR \]\n\n"
                     r"  Error: Unable to allocate enough memory or other resources\.\n"
                     r"         Termination at \[src/time_integration\], line \d+\.\n\n"
                     r"  Info:  Attempted to allocate 0 MB\.\n\n"
                     r"         GPU memory allocated:  [ \d]{4}\d (KB|MB)\n"
                     r"         Host memory allocated: [ \d]{4}\d (KB|MB)\n"
                     r"         Paged-locked memory:   [ \d]{4}\d (KB|MB)\n\n")


def check_allocation_fault(work):
    """The first allocation of the time-integration module fails (its arrays
    are below 1 MB: "0 MB" attempted): found by letting more and more runtime
    calls of the set-up pass."""
    for after in range(0, 200):
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
        env = dict(ONE_ENV, KESTROM_HOST_FAIL_CALL="2,1,%d" % after)
        rc, out, err = run(work, bar_deck(ONE), env)
        text = gpu_info(work) or ""
        if "Termination at [src/time_integration]" not in text:
            assert "Termination at [src/element_processing]" not in text, (
                "no time-integration allocation failed before the element module's")
            continue
        assert rc == 1, "fault after %d calls: exit code %d" % (after, rc)
        assert err.startswith(" Error: Unable to allocate GPU memory"), err
        head = planning_and_usage("one_device.info", version(out))
        planning = head[:head.index("[ INITIAL MEMORY USAGE ]")]
        assert text.startswith(planning), "gpu.info before the report:\n%s" % text
        rest = text[len(planning):]
        # The report, then the usage section that was still buffered.
        m = re.match(ALLOCATION_REPORT, rest)
        assert m, "fault after %d calls: gpu.info after the planning:\n%s" % (after, rest)
        assert rest[m.end():].startswith("[ INITIAL MEMORY USAGE ]\n"), rest
        assert "Termination at time" not in out, "the run went on"
        return
    raise AssertionError("no allocation of the time-integration module was reached")


def check_memory_below_need(work):
    rc, out, err = run(work, bar_deck(ONE),
                       {"KESTROM_HOST_DEVICES": "1", "KESTROM_HOST_DEVICE_MEMORY": "10"})
    assert rc == 1, "exit code %d, expected 1\n%s" % (rc, err)
    assert err == " GPU memory allocation error. Please check gpu.info for information.", err
    text = gpu_info(work)
    want = golden("memory_below_need.info", version(out))
    assert text == want, "gpu.info:\n%s\nexpected\n%s" % (text, want)
    assert "Termination at time" not in out, "the run went on"


CASES = {
    "one_device": lambda w: check_golden(w, ONE, ONE_ENV, "one_device.info"),
    "three_devices": lambda w: check_golden(w, THREE, THREE_ENV, "three_devices.info"),
    "list_gpu_three": check_list_gpu,
    "launch_fault_cycle10": check_launch_fault,
    "contact_one_device": check_contact_golden,
    "contact_launch_fault_cycle10": lambda w: check_launch_fault(w, CONTACT,
                                                                 "contact_one_device.info", 40000),
    "allocation_fault_setup": check_allocation_fault,
    "memory_below_need": check_memory_below_need,
}


def main():
    global EXE, GENERATOR
    EXE, GENERATOR, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="kestrom_gpu_report_") as work:
        try:
            CASES[case](work)
        except AssertionError as fault:
            print("FAILED (%s): %s" % (case, fault))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
