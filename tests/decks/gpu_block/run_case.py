#!/usr/bin/env python3
"""A block of one part per material family struck by an elastic impactor,
its stresses on the device.

usage: run_case.py <kestrom> <card>

The block is a stack of seven slabs of 4 x 4 linear hexahedra (5 mm) on
one mesh: from the struck face down a forming steel with R-values, a fibre
composite (orthotropic, with its viscous stress, whose filter rewrites a
stiffness word the time step reads every cycle), an isotropic fabric, a concrete, a soil, a
Mooney-Rivlin rubber and a crushable foam, its base held along z. A steel
cube (elastic, 10 mm) strikes the top face at 50 m/s through a contact
after a 0.5 mm gap. The deck runs on the CPU path and on one emulated host
device with the element stages on the GPU (card "elements") or with the
nodal stages too ("nodal"), at 1 and 4 threads: with the CPU arithmetic
(KESTROM_GPU_CPU_ARITHMETIC=1) every ASCII history equals the CPU run's
byte for byte, and the device times its stress pass. Physics on top: the
impactor's momentum falls once it touches, and the energy balance holds to
1 % of the impact energy (the held base does no work).
"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DECKS = os.path.join(HERE, "..")
sys.path.insert(0, DECKS)
from history_rows import rows  # noqa: E402

from case_modules import load_case  # noqa: E402

zh = load_case("gpu_za_hss")

H, NXY = 0.005, 4
GAP, V, RHO_STEEL = 0.0005, 50.0, 7850.0

# One material a slab, from the struck face down (part ids 2..8), each
# with its own curve numbers.
FORMING = ("*CURVE\n71\n0.0, 300.0e6\n0.02, 400.0e6\n0.1, 450.0e6\n1.0, 500.0e6\n"
           "*MAT_FORMING_R\n2, 7850.0, 2.0e11, 0.3, 0, 0, 0\n71, 0.0, 1.8, 1.2, 2.4\n")
ORTHOTROPIC = ("*MAT_ORTHOTROPIC\n3, 1550.0, 140.0e9, 10.0e9, 5.0e9, 0.3, 0.4\n"
               "1.0e-6, 0.5, 0, 0.0, 0.0, 0.0, 0.0, 0.0\n0, 0, 0.0, 0.0, 0.0\n"
               "*INITIAL_MATERIAL_DIRECTION_VECTOR\n\"fibres along x\"\n1, 6, 3\n"
               "1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 30.0\n")
FABRIC = ("*MAT_FABRIC_ISOTROPIC\n4, 1000.0, 1.0e7, 0.3, 0, 0, 0\n"
          "0.2, 0.1, 0.1, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0\n")
CONCRETE = ("*MAT_CONCRETE_2021\n5, 2400.0, 12.0e9, 0.0, 0.0, 0.0, 0.0\n"
            "14.0e9, 25.0e9, 40.0e6, 200.0e6, 0.02, 0, 3.0e6, 40.0e6\n"
            "0.0, 0.6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n"
            "0.0, 1.0, 1.0e-4, 2.0e-3, 100.0, 1.0e4, 0.01, 0\n0.0\n")
SOIL = ("*CURVE\n61\n0.0, 0.0\n0.05, 2.0e6\n0.1, 1.0e7\n0.2, 5.0e7\n"
        "*CURVE\n62\n-1.0e6, 0.0\n0.0, 1.0e5\n1.0e7, 1.0e7\n"
        "*CURVE\n63\n0.0, 0.0\n1.0, 1.0e6\n"
        "*MAT_GRANULAR\n6, 1800.0, 3.0e9, 0.3, 0, 0, 0\n61, 62, 63, 0, 0.0, 0.0\n")
RUBBER = ("*MAT_MOONEY_RIVLIN\n7, 1100.0, 1.0e9\n"
          "0.3e6, 0.1e6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0\n")
FOAM = ("*CURVE\n81\n0.0, 1.0e4\n0.5, 1.0e4\n0.9, 1.0e5\n"
        "*MAT_FOAM\n8, 100.0, 1.0e6, 0.0, 0, 0, 0\n81, 1.0e3, 0.0\n")
SLABS = [("forming", FORMING), ("orthotropic", ORTHOTROPIC), ("fabric", FABRIC),
         ("concrete", CONCRETE), ("soil", SOIL), ("rubber", RUBBER), ("foam", FOAM)]
LAYERS = len(SLABS)
IMPACTOR = "*MAT_ELASTIC\n1, %g, 2.1e11, 0.3\n" % RHO_STEEL


def block_deck():
    nodes, elements = [], []

    def block_node(i, j, k):
        return 1 + i + (NXY + 1) * (j + (NXY + 1) * k)

    for k in range(LAYERS + 1):
        for j in range(NXY + 1):
            for i in range(NXY + 1):
                nodes.append("%d, %.6e, %.6e, %.6e" % (block_node(i, j, k), i * H, j * H, k * H))

    def hexa(node, i, j, k):
        return [node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                node(i, j + 1, k + 1)]

    # Layer 0 (the base) is the last slab; the struck face tops the first.
    number = 0
    for k in range(LAYERS):
        part = 1 + LAYERS - k
        for j in range(NXY):
            for i in range(NXY):
                number += 1
                elements.append("%d, %d, %s" % (number, part, ", ".join(
                    str(n) for n in hexa(block_node, i, j, k))))
    first = block_node(NXY, NXY, LAYERS) + 1
    top = LAYERS * H + GAP

    def cube_node(i, j, k):
        return first + i + 3 * (j + 3 * k)

    for k in range(3):
        for j in range(3):
            for i in range(3):
                nodes.append("%d, %.6e, %.6e, %.6e" % (cube_node(i, j, k), (1 + i) * H,
                                                        (1 + j) * H, top + k * H))
    for k in range(2):
        for j in range(2):
            for i in range(2):
                number += 1
                elements.append("%d, 1, %s" % (number, ", ".join(
                    str(n) for n in hexa(cube_node, i, j, k))))
    parts = "*PART\n\"impactor\"\n1, 1\n" + "".join(
        "*PART\n\"%s\"\n%d, %d\n" % (name, 2 + s, 2 + s) for s, (name, _) in enumerate(SLABS))
    held = [block_node(i, j, 0) for j in range(NXY + 1) for i in range(NXY + 1)]
    base = "\n".join(", ".join(str(n) for n in held[k:k + 8]) for k in range(0, len(held), 8))
    # One element of each slab under the impactor, and the impactor's.
    watched = [1 + NXY * NXY * k + NXY + 1 for k in range(LAYERS)] + [number]
    return ("*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n4.0e-5, 0.6, 0.0, 0.0\n*OUTPUT\n1.0, 1.0e-6, 1.0\n" + IMPACTOR +
            "".join(m for _, m in SLABS) + parts +
            "*CONTACT\n\"impactor on block\"\n         1         0         0\n"
            "         6         1         6         2       0.0       0.0\n" +
            "*INITIAL_VELOCITY\n6, 1, 0.0, 0.0, %g\n" % -V + "*NODE\n" + "\n".join(nodes) +
            "\n*ELEMENT_SOLID\n" + "\n".join(elements) + "\n*SET_NODE\n1\n" + base + "\n" +
            "*BC_MOTION\n1, 1, 3\n*OUTPUT_NODE\n0, %d\n0, %d\n" %
            (cube_node(1, 1, 2), block_node(2, 2, LAYERS)) + "*OUTPUT_ELEMENT\n" +
            "".join("4, %d\n" % e for e in watched) + "*END\n")


def part_rows(work, pid):
    return [r for r in rows(os.path.join(work, "part.out")) if int(r[1]) == pid]


MOMENTUM_Z = 17


def physics(work):
    impactor = part_rows(work, 1)
    start, end = impactor[0][MOMENTUM_Z], impactor[-1][MOMENTUM_Z]
    if not abs(end) < 0.9 * abs(start):
        raise AssertionError("impactor momentum %g at the start, %g at the end (%s)" %
                             (start, end, work))
    energy = rows(os.path.join(work, "energy.out"))
    kinetic = 0.5 * RHO_STEEL * (2 * H) ** 3 * V * V
    if abs(energy[-1][-1] - energy[0][-1]) > 0.01 * kinetic:
        raise AssertionError("energy balance %g to %g of %g (%s)" % (energy[0][-1],
                                                                     energy[-1][-1], kinetic, work))
    return start, end


def main():
    exe, card = os.path.abspath(sys.argv[1]), sys.argv[2]
    deck = block_deck()
    base = tempfile.mkdtemp(prefix="kestrom_gpu_block_%s_%d_" % (card, os.getpid()))
    for threads in (1, 4):
        cpu, gpu = zh.run_pair(exe, base, deck, card, threads, {"KESTROM_GPU_CPU_ARITHMETIC": "1"})
        names = sorted(n for n in os.listdir(cpu) if n.endswith(".out") and n != "dt.out")
        if names != sorted(n for n in os.listdir(gpu) if n.endswith(".out") and n != "dt.out"):
            raise AssertionError("history files differ between %s and %s" % (cpu, gpu))
        for name in names:
            if zh.ge.read(cpu, name) != zh.ge.read(gpu, name):
                raise AssertionError("%s differs between the CPU and the device run (%s, %s, "
                                     "%d threads)" % (name, cpu, gpu, threads))
    start, end = physics(os.path.join(base, "cpu1"))
    print("block of %d materials (%s card): the device runs equal the CPU runs at 1 and 4 "
          "threads; impactor momentum %g to %g" % (LAYERS, card, start, end))
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
