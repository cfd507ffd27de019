#!/usr/bin/env python3
"""The device list of "--list-gpu" on the host device, run with 0, 1, 2 and 6
emulated devices: exit code, standard error and every line of standard output.
Case "memory_fault": the memory query of device 0 fails during the discovery;
the failure is reported and the list ends with exit code 1, not as a success.

The lines are written out by hand. Every emulated device reaches every other
one peer-to-peer and has the machine's physical memory free, right-aligned in
five columns (wider when the number is)."""
import os
import subprocess
import sys
import tempfile


# Expected standard output per device count; {mb} stands for the free memory.
EXPECTED = {
    "1": [
        " Available GPUs:",
        "",
        "  Device 0: {mb} MB [Host device 0 (CPU emulation)] ",
    ],
    "2": [
        " Available GPUs:",
        "",
        "  Device 0: {mb} MB [Host device 0 (CPU emulation)] (P2P access with device 1)",
        "  Device 1: {mb} MB [Host device 1 (CPU emulation)] (P2P access with device 0)",
    ],
    "6": [
        " Available GPUs:",
        "",
        "  Device 0: {mb} MB [Host device 0 (CPU emulation)] (P2P access with devices 1, 2, 3, 4, 5)",
        "  Device 1: {mb} MB [Host device 1 (CPU emulation)] (P2P access with devices 0, 2, 3, 4, 5)",
        "  Device 2: {mb} MB [Host device 2 (CPU emulation)] (P2P access with devices 0, 1, 3, 4, 5)",
        "  Device 3: {mb} MB [Host device 3 (CPU emulation)] (P2P access with devices 0, 1, 2, 4, 5)",
        "  Device 4: {mb} MB [Host device 4 (CPU emulation)] (P2P access with devices 0, 1, 2, 3, 5)",
        "  Device 5: {mb} MB [Host device 5 (CPU emulation)] (P2P access with devices 0, 1, 2, 3, 4)",
    ],
}


def fail(message, out, err):
    print("FAILED:", message)
    print("--- stdout ---\n" + out + "--- stderr ---\n" + err)
    sys.exit(1)


# The report of a failing CUDA call of the discovery, on standard error.
FAULT_REPORT = (" CUDA error in file [src/device_handler], line ", " : unknown error [999].\n")


def main():
    exe, devices = sys.argv[1], sys.argv[2]
    env = dict(os.environ, KESTROM_HOST_DEVICES=devices)
    fault = devices == "memory_fault"
    if fault:
        # Calls 0 and 1 count the devices and make device 0 current; call 2
        # reads its free memory.
        env.update(KESTROM_HOST_DEVICES="2", KESTROM_HOST_FAIL_CALL="999,1,2")
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([exe, "--list-gpu"], cwd=work, env=env, capture_output=True,
                             text=True, timeout=60)
        leftover = os.listdir(work)
    out, err = run.stdout, run.stderr
    if leftover:
        fail("files left in the working folder: %s" % leftover, out, err)
    if devices == "0":
        if run.returncode != 1:
            fail("exit code %d, expected 1" % run.returncode, out, err)
        if out != "" or err != " Error: No device supporting CUDA\n":
            fail("not the no-device message alone", out, err)
        return
    if fault:
        if run.returncode != 1:
            fail("exit code %d after a failing CUDA call, expected 1" % run.returncode, out, err)
        if not (err.startswith(FAULT_REPORT[0]) and FAULT_REPORT[1] in err):
            fail("no report of the failing call on standard error", out, err)
        return
    if run.returncode != 0:
        fail("exit code %d, expected 0" % run.returncode, out, err)
    if err != "":
        fail("standard error not empty", out, err)
    # The free memory of a host device is the machine's physical memory in MB.
    mb = (os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")) >> 20
    expected = "".join(line.format(mb="%5d" % mb) + "\n" for line in EXPECTED[devices])
    if out != expected:
        fail("standard output differs; expected:\n" + expected, out, err)


if __name__ == "__main__":
    main()
