#!/usr/bin/env python3
"""The GPU driver of the executable on emulated host devices.

usage: run_case.py <kestrom> <case> [<stand-in of the management library>]

A deck with GPU switch 6 (the driver alone) is run in a scratch folder with
the device count and memory set through the host device's environment, and
"gpu.info" is compared line by line with a golden file under golden/, written
by hand from the report texts: "{version}" stands for the solver version the
run shows on screen, "<t>" for one timing field (ten columns, seconds with
three decimals). A golden case marked with the management library runs with
the stand-in library of the tests found under its system name: two devices on
PCI buses 3 and 5 (host devices 2 and 4), the first with ECC on and this
process's 64 MB on it. Other cases check the refusals of settings whose GPU module
does not exist yet, the contact switch taken, the planning failures and a CUDA call fault injected into
the planning."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from gpu_info_text import first_difference, golden_text, gpu_info, version  # noqa: E402

GPU6 = "*GPU\n         0         0         0         0         0         1         0         0\n"


def deck(*blocks):
    return ("*KEYWORD\n*TIME\n      0.01       0.0       0.0     0.001\n" + "".join(blocks) +
            "*END\n")


def card(*values):
    return "".join("%10d" % v for v in values) + "\n"


def run(work, text, env, name="gpu.k", options=()):
    with open(os.path.join(work, name), "w") as f:
        f.write(text)
    full = dict(os.environ, OMP_NUM_THREADS="3", **env)
    for key in [k for k in full if k.startswith("KESTROM_HOST_") and k not in env]:
        del full[key]
    p = subprocess.run([EXE, "i=" + name] + list(options), cwd=work, env=full, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def matches_golden(text, golden, solver_version):
    """Line-by-line comparison; returns the first difference or None."""
    return first_difference(text, golden_text(HERE, golden, solver_version))


# Golden cases: (environment, extra deck blocks, golden file).
GOLDEN = {
    "one_device": ({"KESTROM_HOST_DEVICES": "1", "KESTROM_HOST_DEVICE_MEMORY": "4000"}, "",
                   "one_device.info"),
    # The most free memory is planned.
    "two_devices": ({"KESTROM_HOST_DEVICES": "2", "KESTROM_HOST_DEVICE_MEMORY": "3000,5000"}, "",
                    "two_devices.info"),
    # GPU_DEVICE names the device, though another has more memory.
    "three_devices_named": ({"KESTROM_HOST_DEVICES": "3",
                             "KESTROM_HOST_DEVICE_MEMORY": "1000,2000,3000"},
                            "*GPU_DEVICE\n" + card(0), "three_devices_named.info"),
    # DEBUG 8: the reset of every unplanned device and the required memory.
    "four_devices_debug8": ({"KESTROM_HOST_DEVICES": "4",
                             "KESTROM_HOST_DEVICE_MEMORY": "1000,2000,4000,3000"},
                            "*DEBUG\n" + card(8), "four_devices_debug8.info"),
    "two_devices_debug1024": ({"KESTROM_HOST_DEVICES": "2",
                               "KESTROM_HOST_DEVICE_MEMORY": "2500,1500"},
                              "*DEBUG\n" + card(1025), "two_devices_debug1024.info"),
    # With the management library: its driver and library versions, the
    # CUDA versions, the free memory it reports for device 2 (12000 MB), the
    # ECC mark and counts of device 2 and the process's 64 MB on it as the
    # context size, in the required-memory table and the usage section.
    "five_devices_nvml_debug8": ({"KESTROM_HOST_DEVICES": "5",
                                  "KESTROM_HOST_DEVICE_MEMORY": "1000,2000,3000,4000,500",
                                  "NVML": "1"},
                                 "*DEBUG\n" + card(8), "five_devices_nvml_debug8.info"),
}

# Refusals: (deck blocks, the error line's context).
REFUSED = {}

# The contact search, the discrete particles and the gas run on the device:
# their switches, from the GPU command or from cards 3 and 4 of GPU_ADVANCED,
# are taken (a deck without contact definitions, particle domain or gas
# domain makes no module). (deck blocks)
ACCEPTED = {
    "accepted_switch_5": "*GPU\n" + card(0, 0, 0, 0, 1, 0, 0, 0),
    "accepted_switch_3": "*GPU\n" + card(0, 0, 1, 0, 0, 1, 0, 0),
    "accepted_advanced_card_3": ("*GPU_ADVANCED\n" + card(0) + card(0) + card(1, 0) + card(0) +
                                 card(0)),
    "accepted_switch_4": "*GPU\n" + card(0, 0, 0, 1, 0, 0, 0, 0),
    "accepted_advanced_card_4": ("*GPU_ADVANCED\n" + card(0) + card(0) + card(0) + card(1, 0) +
                                 card(0)),
}

# Values a card cannot hold: (deck blocks, the error line's context, the value).
# A negative switch would be taken as on by some parts of the model build and
# as off by others: a GPU contact switch of -1 dropped the contact forces.
INVALID = {
    "invalid_negative_switch": (("*GPU\n" + card(0, 0, 0, -1, 0, 1, 0, 0)), "*GPU at line 5,4", -1),
    "invalid_last_gpu_command": (("*GPU\n" + card(0, 0, 0, 0, 0, 1, 0, 0) + "*GPU\n" +
                                  card(0, 0, 0, 0, 0, 1, -2, 0)), "*GPU at line 7,7", -2),
    "invalid_advanced_count": (("*GPU_ADVANCED\n" + card(0) + card(0) + card(0) + card(0) +
                                card(8, 0, 1, 2, 3, 4, 5, 6)), "*GPU_ADVANCED at line 9,1", 8),
    "invalid_advanced_id": (("*GPU_ADVANCED\n" + card(0) + card(0) + card(0) + card(0) +
                             card(2, 0, -4)), "*GPU_ADVANCED at line 9,3", -4),
}

# More than one "GPU_ADVANCED" command: only the first would be read, so the
# cards of a later one (also cards 6 and 7 of one written with seven cards,
# which the reader takes as a second command) would be dropped without a
# word. (deck blocks, the context of the second command)
MULTIPLE = {
    "advanced_seven_cards": (("*GPU_ADVANCED\n" + card(0) * 5 + card(1, 0) + card(1, 1)),
                             "*GPU_ADVANCED at line 10"),
    "advanced_twice": (("*GPU_ADVANCED\n" + card(0) * 5 + "*GPU_ADVANCED\n" + card(0) * 4 +
                        card(1, 1)), "*GPU_ADVANCED at line 11"),
}

# Planning failures: (environment, deck blocks, the message on screen).
PLANNING = {
    "planning_no_device": ({"KESTROM_HOST_DEVICES": "0"}, "",
                           " Error: No CUDA 3.5 (or higher) capable devices found."),
    "planning_old_capability": ({"KESTROM_HOST_DEVICE_CAPABILITY": "3.5"}, "",
                                " Error: No CUDA 3.5 (or higher) capable devices found."),
    "planning_no_free_memory": ({"KESTROM_HOST_DEVICE_MEMORY": "0"}, "",
                                " Error: All CUDA 3.5 (or higher) capable devices are either busy"
                                " or unavailable."),
    "planning_missing_device": ({"KESTROM_HOST_DEVICES": "2"}, "*GPU_DEVICE\n" + card(5),
                                " Error: The requested GPU device is not available."),
}


def with_management_library(work, env):
    """The stand-in library under the system library's name, found first."""
    env = dict(env)
    if env.pop("NVML", None) is None:
        return env
    assert NVML is not None, "no stand-in of the management library given"
    folder = os.path.join(work, "nvml")
    os.mkdir(folder)
    os.symlink(NVML, os.path.join(folder, "libnvidia-ml.so"))
    env["LD_LIBRARY_PATH"] = folder + os.pathsep + os.environ.get("LD_LIBRARY_PATH", "")
    return env


def check_golden(work, case):
    env, blocks, golden = GOLDEN[case]
    rc, out, err = run(work, deck(GPU6, blocks), with_management_library(work, env))
    assert rc == 0, "exit code %d\n%s%s" % (rc, out, err)
    assert "Termination at time" in out, "the run did not end normally"
    text = gpu_info(work)
    assert text is not None, "no gpu.info"
    diff = matches_golden(text, golden, version(out))
    assert diff is None, "gpu.info: %s\n%s" % (diff, text)


def check_no_gpu(work):
    rc, out, err = run(work, deck(), {"KESTROM_HOST_DEVICES": "2"})
    assert rc == 0 and "Termination at time" in out, "exit code %d" % rc
    assert gpu_info(work) is None, "gpu.info written without a GPU command"


def check_check_run(work, option):
    """A check run ("m=" with any value, also 0) plans no GPU: no driver, no
    gpu.info, though the deck asks for the driver."""
    rc, out, err = run(work, deck(GPU6), {"KESTROM_HOST_DEVICES": "2"}, options=[option])
    assert rc == 0, "exit code %d\n%s%s" % (rc, out, err)
    assert gpu_info(work) is None, "gpu.info written in a check run"
    assert "Used GPU memory" not in out, "GPU memory reported in a check run"


def check_refused(work, case):
    blocks, context = REFUSED[case]
    rc, out, err = run(work, deck(blocks), {})
    assert rc == 2, "exit code %d, expected 2" % rc
    want = " Error in command %s in file gpu.k\n" % context
    assert want in out, "no %r on screen:\n%s" % (want, out)
    assert "This command is not available in this version of the solver" in out
    assert gpu_info(work) is None, "gpu.info written for a refused deck"


def check_accepted(work, case):
    rc, out, err = run(work, deck(ACCEPTED[case]), {})
    assert rc == 0 and "Termination at time" in out, "exit code %d\n%s%s" % (rc, out, err)
    assert "This command is not available" not in out, out


def check_invalid(work, case):
    blocks, context, value = INVALID[case]
    rc, out, err = run(work, deck(blocks), {})
    assert rc == 1, "exit code %d, expected 1" % rc
    want = " Error in command %s in file gpu.k\n Invalid value (%d)\n" % (context, value)
    assert want in out, "no %r on screen:\n%s" % (want, out)
    assert gpu_info(work) is None, "gpu.info written for a refused deck"


def check_multiple(work, case):
    blocks, context = MULTIPLE[case]
    rc, out, err = run(work, deck(blocks), {})
    assert rc == 1, "exit code %d, expected 1" % rc
    want = " Error in command %s in file gpu.k\n Multiple commands not allowed\n" % context
    assert want in out, "no %r on screen:\n%s" % (want, out)
    assert gpu_info(work) is None, "gpu.info written for a refused deck"


def check_planning(work, case):
    env, blocks, message = PLANNING[case]
    rc, out, err = run(work, deck(GPU6, blocks), env)
    assert rc == 1, "exit code %d, expected 1" % rc
    assert message + "\n" in out, "no %r on screen:\n%s" % (message, out)


def check_driver_switches(work):
    """Switches 6 to 8 make the driver but ask for no GPU count, and the
    driver alone sizes no module: four asked on two devices of 1 MB plan one
    GPU, need 0 MB and run to the end (no deck reaches the planner's
    too-few-devices stop or the memory allocation error while the module
    switches stay refused)."""
    env = {"KESTROM_HOST_DEVICES": "2", "KESTROM_HOST_DEVICE_MEMORY": "1,1"}
    rc, out, err = run(work, deck("*GPU\n" + card(0, 0, 0, 0, 0, 4, 4, 4), "*DEBUG\n" + card(8)),
                       env)
    assert rc == 0 and "Termination at time" in out, "exit code %d\n%s%s" % (rc, out, err)
    text = gpu_info(work) or ""
    assert text.count("  Using device ") == 1, "planned devices:\n" + text
    assert "[ MEMORY ALLOCATION ERROR ]" not in text, text
    want = "[ REQUIRED GPU MEMORY ]\n\n  Total:                      0 MB\n\n"
    assert want in text, "no required-memory table with DEBUG 8:\n" + text


def check_fault_in_planning(work):
    """A failing CUDA call during the planning is reported in gpu.info ahead
    of the planning sections, and the set-up's check ends the run with code 1
    right after the usage section. The fault is moved over the first calls
    until it lands in the driver's own planning."""
    env = {"KESTROM_HOST_DEVICES": "2", "KESTROM_HOST_DEVICE_MEMORY": "3000,5000"}
    report = re.compile(r"^\n\[ CUDA FUNCTION ERROR \]\n\n"
                        r"  CUDA error in file \[src/kestrom_solver\], line \d+ : "
                        r"unknown error \[999\]\.\n"
                        r"  Check if the problem is already answered on our support page\.\n"
                        r"  If not, please report this problem to your distributor\.\n"
                        r"  https://\S+\n\n")
    with open(os.path.join(HERE, "golden", "two_devices.info")) as f:
        golden = f.read()
    usage = "[ INITIAL MEMORY USAGE ]\n\n"
    sections = golden[:golden.index(usage) + len(usage)]
    hits = 0
    for after in range(0, 40):
        env["KESTROM_HOST_FAIL_CALL"] = "999,1,%d" % after
        rc, out, err = run(work, deck(GPU6), env)
        text = gpu_info(work) or ""
        if os.path.exists(os.path.join(work, "gpu.info")):
            os.remove(os.path.join(work, "gpu.info"))
        m = report.match(text)
        if not m:
            continue
        hits += 1
        assert rc == 1, "fault after %d calls: exit code %d" % (after, rc)
        rest = text[m.end():]
        expected = sections.replace("{version}", version(out))
        assert rest == expected, "fault after %d calls: gpu.info after the report:\n%s" % (
            after, rest)
        assert "CUDA error in file [src/kestrom_solver]" in err
    assert hits > 0, "no fault landed in the planning"


def main():
    global EXE, NVML
    EXE, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    NVML = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    with tempfile.TemporaryDirectory(prefix="kestrom_gpu_driver_") as work:
        try:
            if case in GOLDEN:
                check_golden(work, case)
            elif case in REFUSED:
                check_refused(work, case)
            elif case in ACCEPTED:
                check_accepted(work, case)
            elif case in INVALID:
                check_invalid(work, case)
            elif case in MULTIPLE:
                check_multiple(work, case)
            elif case in PLANNING:
                check_planning(work, case)
            elif case.startswith("check_run_m"):
                check_check_run(work, "m=" + case[len("check_run_m"):])
            elif case == "no_gpu":
                check_no_gpu(work)
            elif case == "fault_in_planning":
                check_fault_in_planning(work)
            elif case == "driver_switches":
                check_driver_switches(work)
            else:
                raise AssertionError("unknown case " + case)
        except AssertionError as fault:
            print("FAILED (%s): %s" % (case, fault))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
