#!/usr/bin/env python3
"""The 2018 concrete and the legacy hot forming material on the device.

usage: run_case.py <kestrom> <case>

Each case is a one-element deck of the closed-form deck tests (the
CONCRETE_2018 cube of concrete_rock, the legacy hot-forming hexahedron of
hot_forming along a path of the METAL decks, with the part's Mie-Grueneisen
state for legacy_eos_hydrostatic). It runs once on the CPU path and once
with the element stages on one emulated host device (*GPU elements 1), at 1
and at 4 threads: the device runs the CPU stage's bodies, so the ASCII
histories equal the CPU run's byte for byte, with the device's arithmetic
(these models have no variant) as with the CPU arithmetic
(KESTROM_GPU_CPU_ARITHMETIC=1). The device run must have updated its
stresses on the device (a stress row in gpu.info).
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "rate_metals"))
sys.path.insert(0, os.path.join(HERE, "..", "hot_forming"))
import run_hot_forming_case as hot_forming  # noqa: E402
import run_rate_metal_case as rate  # noqa: E402

from case_modules import load_case  # noqa: E402

ge = load_case("gpu_elements")

CONCRETE = ("compression", "tension", "shear", "hydrostatic", "hydrostatic_tension")
LEGACY = ("tension", "compression", "shear", "hydrostatic")


def deck_of(case):
    if case.startswith("c2018_"):
        with open(os.path.join(HERE, "..", "concrete_rock", case + ".k")) as f:
            return f.read()
    if case == "legacy_eos_hydrostatic":
        return rate.deck_for(hot_forming.LEGACY_EOS, "eos_hydrostatic")
    return rate.deck_for(hot_forming.LEGACY, case[len("legacy_"):])


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    deck = deck_of(case)
    for env in ({}, {"KESTROM_GPU_CPU_ARITHMETIC": "1"}):
        cpu = ge.compare(exe, deck, env=env)
        gpu = os.path.join(os.path.dirname(cpu), "gpu1")
        if not ge.stress_row(gpu):
            raise AssertionError("the device run of %s kept its stresses on the CPU (%s)" %
                                 (case, gpu))
        shutil.rmtree(os.path.dirname(cpu), ignore_errors=True)
    print("%s: the device run equals the CPU run" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
