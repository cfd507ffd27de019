#!/usr/bin/env python3
"""A block of the concrete, MMC and legacy hot-forming materials struck by
an elastic impactor, its stresses on the device.

usage: run_case.py <kestrom> <case>

The block of gpu_block/run_case.py with its own slabs, from the struck face
down: a legacy hot-forming steel whose Cockcroft-Latham damage erodes it, an
MMC rock, an MMC-Ost concrete, two 2018 concretes of different strengths
(two groups of one model, one after the other through the model's constant
block), a 2021 concrete and an MM concrete with its compaction and strength
increase curves. The impactor strikes at 150 m/s.

- "elements": the deck runs on the CPU path and on one emulated host device
  (*GPU elements 1) with the CPU arithmetic (KESTROM_GPU_CPU_ARITHMETIC=1)
  at 1 and 4 threads: every ASCII history equals the CPU run's byte for
  byte, element.out with its plastic strain column too (the double of the
  element's history, not the device's 32-bit copy). On top, the impactor's
  momentum falls once it touches and the energy balance holds to 1 % of the
  impact energy.
- "continued": the device run dumps after 15 us, and its continuation from
  the dump on the device (d=) writes only rows of the uninterrupted device
  run, to its last, with the CPU arithmetic and with the device's own.
"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from case_modules import load_case  # noqa: E402

gb = load_case("gpu_block")
zh = gb.zh
ge = zh.ge

T = 1073.0
LEGACY = ("*MAT_HOT_FORMING_LEGACY\n2, 7800.0, 1.2e11, 0.3, 3, 15, 0\n"
          "2.0e6, 20.0e6, 5.0e6, 50.0e6, 3.0e6, 30.0e6, 0.01, 0.29\n"
          "50.0, 1.5, 10.0, 3.0e5, 1.0, 0.0, 0.0, 0.0\n3.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0\n"
          "*PROP_THERMAL\n15, 1.2e-5, 460.0, 0.0, 0.9, %.1f, 0.0, 1\n"
          "*PROP_DAMAGE_CL\n\"cl damage\"\n3, 1\n1.0e7\n" % T)
MMC = ("*MAT_MMC\n3, 2500.0, 3.0e9, 0.0, 0, 0, 0\n"
       "5.0e7, 1.5e8, 1.0e8, 0.0, 1.0, 100.0, 0.0, 0.0\n"
       "2.0e9, 0.1, 0.01, 0.05, 1.0, 0.1, 0.1, 0.0\n")
MMC_OST = ("*MAT_MMC_OST\n4, 2400.0, 12.0e9\n"
           "40.0e6, 100.0e6, 50.0e6, 0.0, 0.8, 0.0, 0.01, 1.0\n"
           "15.0e9, 20.0e9, 30.0e9, 0.0, 0.0, 0.005, 0.05, 1.0\n0.1, 0.1, 0.0, 0\n")
C2018 = ("*MAT_CONCRETE_2018\n%d, 2400.0, 12.0e9\n"
         "15.0e9, 30.0e9, 40.0e6, 400.0e6, 0.05, 2, %s\n"
         "0.0, 1.0, 0.001, 0.05, 1.0e3, 100.0, 0.0, 0.0\n0.0, 1.0, 0.0, 0.0, 1.0\n")
C2021 = ("*MAT_CONCRETE_2021\n7, 2400.0, 12.0e9, 0.0, 0.0, 0.0, 0.0\n"
         "14.0e9, 25.0e9, 40.0e6, 200.0e6, 0.02, 0, 3.0e6, 40.0e6\n"
         "0.0, 0.6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
         "0.0, 1.0, 1.0e-4, 2.0e-3, 100.0, 1.0e4, 0.01, 0\n0.0\n")
MM = ("*CURVE\n144\n0.0, 40.0e6\n0.01, 100.0e6\n0.05, 400.0e6\n1.0, 2.0e9\n"
      "*CURVE\n145\n0.0, 0.0\n1.0e4, 1.0e8\n"
      "*MAT_MM_CONCRETE\n8, 2400.0, 12.0e9, 0.0, 0.0, 0.0, 0.0\n"
      "15.0e9, 30.0e9, 144, 3.0e6, 40.0e6, 0.5, 0.5, 0.5\n"
      "0.6, 0.5, 1.0e-3, 5.0e-3, 0.0, 0.0, 0.0, 0.0\n"
      "1.0, 0.0, 0.01, 145, 0, 1.0e3, 0.0, 0.0\n0.0, 0.0, 0.0, 0\n")
SLABS = [("legacy hot forming", LEGACY), ("mmc", MMC), ("mmc-ost", MMC_OST),
         ("concrete 2018", C2018 % (5, "3.0e6, 40.0e6")),
         ("weaker concrete 2018", C2018 % (6, "2.0e6, 20.0e6")), ("concrete 2021", C2021),
         ("mm concrete", MM)]
V = 150.0


def deck():
    gb.SLABS, gb.LAYERS, gb.V = SLABS, len(SLABS), V
    return gb.block_deck()


def elements(exe, base, text):
    for threads in (1, 4):
        cpu, gpu = zh.run_pair(exe, base, text, "elements", threads,
                               {"KESTROM_GPU_CPU_ARITHMETIC": "1"})
        names = sorted(n for n in os.listdir(cpu) if n.endswith(".out") and n != "dt.out")
        if names != sorted(n for n in os.listdir(gpu) if n.endswith(".out") and n != "dt.out"):
            raise AssertionError("history files differ between %s and %s" % (cpu, gpu))
        for name in names:
            if ge.read(cpu, name) != ge.read(gpu, name):
                raise AssertionError("%s differs between the CPU and the device run (%s, %s, "
                                     "%d threads)" % (name, cpu, gpu, threads))
    start, end = gb.physics(os.path.join(base, "cpu1"))
    return "the device runs equal the CPU runs at 1 and 4 threads; impactor momentum %g to %g" % (
        start, end)


def continued(exe, base, text):
    dumped = text.replace("*OUTPUT\n1.0, 1.0e-6, 1.0\n", "*OUTPUT\n1.0, 1.0e-6, 1.5e-5\n")
    if dumped == text:
        raise AssertionError("the block deck has no output card to dump from")
    for name, env in (("cpu_arithmetic", {"KESTROM_GPU_CPU_ARITHMETIC": "1"}), ("own", {})):
        zh.continue_dump(exe, base, name, dumped, env)
    return "its dumps continue on the device as the uninterrupted run"


def main():
    exe, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    base = tempfile.mkdtemp(prefix="kestrom_gpu_concrete_block_%s_%d_" % (case, os.getpid()))
    said = {"elements": elements, "continued": continued}[case](exe, base, deck())
    print("block of %d concrete and forming materials (%s): %s" % (len(SLABS), case, said))
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
