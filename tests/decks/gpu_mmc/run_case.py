#!/usr/bin/env python3
"""MMC and MMC-Ost stresses on the device.

usage: run_case.py <kestrom> <deck>

The MMC decks of rock_soil/ and the MMC-Ost decks of concrete_rock/ run with
switch 2 of *GPU on one emulated host device: the run's log must report the
stress update on the device (both models run there), and the deck then runs
as the decks of gpu_ceramics/run_case.py do: with the CPU arithmetic every
history equals the CPU run's byte for byte at 1 and 4 threads, and with the
device's own arithmetic the end momentum and the energy balance stay within
1 % of the CPU run's.
"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from case_modules import load_case  # noqa: E402

gc = load_case("gpu_ceramics")


def main():
    exe, deck_path = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(deck_path) as f:
        deck = f.read()
    work = tempfile.mkdtemp(prefix="kestrom_gpu_mmc_%d_" % os.getpid())
    gc.run(exe, work, deck.replace("*END", gc.GPU2 + "*END", 1), 1, {"KESTROM_HOST_DEVICES": "1"})
    if not gc.stresses_on_device(work):
        raise AssertionError("the stress update stays on the host (%s)" % work)
    shutil.rmtree(work, ignore_errors=True)
    gc.main()


if __name__ == "__main__":
    main()
