#!/usr/bin/env python3
"""Reader of the kestrom result database ("kestrom.zek" and its frame files
"kestrom_NNNN.zek"; the layout is described in docs/result-database.md).

    import zek
    db = zek.Database("run")             # the output folder of a run
    db.frames()                          # [(0, 0.0), (1, 1e-05), ...]
    frame = db.frame(8)
    frame.names()                        # "Coordinate", "Velocity", "Stress", ...
    xyz = frame.array("Coordinate")      # one row (x, y, z) per node
    eps = frame.array("Effective plastic strain")  # one row per element
    frame.eroded()                       # user IDs of the eroded elements
    db.node_ids(), db.array("Structure") # node IDs; element connectivity
    db.rebar(), frame.rebar("Axial stress"), frame.rebar_failed()  # bars
    frame.particle_groups(), frame.particles(part)  # the particle domain
    frame.fragments(), frame.spot_welds()  # broken bodies; welds
    db.sph_parts(), frame.sph()          # SPH particles
    db.views(), db.layers()              # vulnerable area assessment

Arrays are numpy arrays when numpy is installed, else lists of rows. From
the shell, `python3 scripts/zek.py run` lists the frames and the arrays of
the last one.

Underneath: a 20-byte header (main files), then records each behind a 32-bit
length word that counts itself; a compressed record keeps its 12 head bytes
plain, followed by the 8-byte body size, 5 LZMA property bytes and a raw
LZMA1 stream."""
import lzma
import os
import struct
import sys


class Malformed(Exception):
    pass


class Record:
    def __init__(self, data, offset, length):
        self.data = data  # head and (decoded) body
        self.offset = offset  # of the length word in the file
        self.length = length  # the length word

    def kind(self):
        return self.word(0)

    def frame(self):
        return self.word(1)

    def word(self, k):
        return struct.unpack_from("<i", self.data, 4 * k)[0]

    def real(self, k):
        return struct.unpack_from("<f", self.data, 4 * k)[0]

    def ints(self, start):
        n = (len(self.data) - start) // 4
        return list(struct.unpack_from("<%di" % n, self.data, start))

    def floats(self, start):
        n = (len(self.data) - start) // 4
        return list(struct.unpack_from("<%df" % n, self.data, start))

    def doubles(self, start):
        n = (len(self.data) - start) // 8
        return list(struct.unpack_from("<%dd" % n, self.data, start))

    def name(self, at):
        raw = self.data[at:at + 40]
        return raw.split(b"\0", 1)[0].decode()


def decode_block(block):
    if len(block) < 13:
        raise Malformed("block of %d bytes" % len(block))
    size = struct.unpack_from("<Q", block, 0)[0]
    props = block[8]
    dict_size = struct.unpack_from("<I", block, 9)[0]
    filters = [{"id": lzma.FILTER_LZMA1, "lc": props % 9, "lp": (props // 9) % 5,
                "pb": props // 45, "dict_size": dict_size}]
    decoder = lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=filters)
    out = decoder.decompress(bytes(block[13:]), max_length=size)
    if len(out) != size:
        raise Malformed("block decodes to %d bytes, not %d" % (len(out), size))
    return out


def parse(data, header, compressed=False, allow_torn=False):
    """Returns (header fields or None, records); raises Malformed unless the
    file is whole (allow_torn: a torn last record is dropped and reported)."""
    at, head = 0, None
    if header:
        if len(data) < 20:
            raise Malformed("no header")
        magic = data[0:4].decode(errors="replace")
        version, size, flags, stamp = struct.unpack_from("<4i", data, 4)
        head = {"magic": magic, "version": version, "size": size, "flags": flags,
                "stamp": stamp}
        compressed = (flags & 1) != 0
        at = 20
    records, torn = [], False
    while at < len(data):
        if len(data) - at < 4:
            torn = True
            break
        length = struct.unpack_from("<I", data, at)[0]
        if length < 4 or length > len(data) - at:
            torn = True
            break
        body = data[at + 4:at + length]
        if compressed and len(body) > 12:
            body = body[:12] + decode_block(body[12:])
        records.append(Record(bytes(body), at, length))
        at += length
    if torn and not allow_torn:
        raise Malformed("torn record at byte %d of %d" % (at, len(data)))
    if allow_torn:
        return head, records, torn
    return head, records


def read(path, header, compressed=False):
    with open(path, "rb") as f:
        return parse(f.read(), header, compressed)


def minmax_pairs(record):
    """The groups of a min/max record whose every group holds one entry:
    [(name, entityKind, attribute, groupKind, groupId, min, max)]."""
    out, at, d = [], 12, record.data
    while at < len(d):
        if len(d) - at < 64:
            raise Malformed("min/max record left with %d bytes" % (len(d) - at))
        name = d[at:at + 40].split(b"\0", 1)[0].decode()
        kind, attribute, group_kind, group_id = struct.unpack_from("<4i", d, at + 40)
        lo, hi = struct.unpack_from("<2f", d, at + 56)
        out.append((name, kind, attribute, group_kind, group_id, lo, hi))
        at += 64
    return out


# ---- Frames and arrays by name ------------------------------------------------

FRAME, NODE_ID, ELEMENT_ID, ELEMENT_PART, NODE_VECTOR = 1000, 1004, 1005, 1006, 1007
ELEMENT_SCALAR, STRUCTURE, ELEMENT_TENSOR, ERODED = 1008, 1009, 1010, 1016
NODE_SCALAR, MINMAX, META, FREE_NODES, MASS, VOLUME = 1020, 1021, 1022, 1032, 1064, 1065
REBAR, REBAR_FAILED, REBAR_SCALAR = 1029, 1030, 1031
PARTICLE_LIVE, PARTICLE_SCALAR, PARTICLE_VECTOR = 1050, 1051, 1052
FRAGMENT, SPOT_WELD = 1053, 1055
VIEW, VIEW_LAYERS, VIEW_HITS = 1058, 1060, 1061
GAS = 1062
SPH_ID, SPH_PART, SPH_VECTOR, SPH_SCALAR, SPH_ERODED = 1011, 1012, 1013, 1014, 1018
# Vector types of node and particle vector records.
VECTOR_NAMES = {2000: "Coordinate", 2001: "Velocity", 2002: "Acceleration", 2003: "Displacement"}

# Element type codes of the element records.
ELEMENT_TYPES = {1: "linear tetrahedra", 2: "linear hexahedra", 3: "linear prisms",
                 4: "quadratic tetrahedra", 5: "quadratic hexahedra", 6: "cubic tetrahedra",
                 7: "cubic hexahedra", 8: "cubic prisms", 9: "quadratic prisms",
                 100: "shells"}

# Records without a name field are found by these names.
FIXED_NAMES = {NODE_ID: "Node ID", ELEMENT_ID: "Element ID", ELEMENT_PART: "Part ID",
               MASS: "Mass", VOLUME: "Volume", ERODED: "Eroded elements",
               FREE_NODES: "Free nodes"}


def rows(values, width):
    """values as rows of `width` (a plain vector for width 1)."""
    try:
        import numpy
        a = numpy.asarray(values)
        return a if width == 1 else a.reshape(-1, width)
    except ImportError:
        if width == 1:
            return list(values)
        return [list(values[k:k + width]) for k in range(0, len(values), width)]


def record_name(r):
    """The name a record is found by; None for frame, min/max and meta."""
    k = r.kind()
    if k in FIXED_NAMES:
        return FIXED_NAMES[k]
    if k in (NODE_VECTOR, NODE_SCALAR, STRUCTURE):
        return r.name(12)
    if k in (ELEMENT_SCALAR, ELEMENT_TENSOR):
        return r.name(16)
    return None


def element_type(r):
    """Element type code of an element record, None for node records."""
    return r.word(2) if r.kind() in (ELEMENT_ID, ELEMENT_PART, STRUCTURE, ELEMENT_SCALAR,
                                     ELEMENT_TENSOR, ERODED, MASS, VOLUME) else None


class Database:
    """The main file of a run and its frame files."""

    def __init__(self, folder="."):
        self.folder = folder
        self.head, self.records = read(os.path.join(folder, "kestrom.zek"), True)
        self.compressed = (self.head["flags"] & 1) != 0

    def frames(self):
        """(number, time) of every frame the main file lists."""
        return [(r.frame(), r.real(2)) for r in self.records if r.kind() == FRAME]

    def frame(self, number):
        path = os.path.join(self.folder, "kestrom_%04d.zek" % number)
        _, records = read(path, False, self.compressed)
        return Frame(self, number, records)

    def node_ids(self):
        return self.array("Node ID")

    def element_counts(self):
        """{element type: number of elements} of the model's classes."""
        return {r.word(2): len(r.ints(12)) for r in self.records if r.kind() == ELEMENT_ID}

    def array(self, name, element_type=None):
        """An array of the initial records (IDs, parts, masses, structure)."""
        return pick(self, self.records, name, element_type)

    def sph_parts(self):
        """Part ID of every SPH particle, in the order of the frames' SPH
        arrays (ascending particle ID)."""
        for r in self.records:
            if r.kind() == SPH_PART:
                return rows(r.ints(8), 1)
        raise KeyError("no SPH particles")

    def rebar(self):
        """The bars (trusses) of the model: (part ID, node 1 ID, node 2 ID)
        per bar, in the order of every bar record of the frames."""
        out = []
        for r in self.records:
            if r.kind() == REBAR:
                v = r.ints(8)
                out += [tuple(v[k:k + 3]) for k in range(0, len(v), 3)]
        return out

    def views(self):
        """The views of a vulnerable area assessment, by view index (0-based):
        {"view": number from 1, "cells": (n, m), "angles": (horizontal,
        vertical) in degrees, "size": the plane's two sizes, "point": (x, y,
        z), "dirs": the plane's two directions, "damage": one value per
        trajectory (n*m), "hits": one hit point (x, y, z) per trajectory}."""
        out, hits = {}, {}
        for r in self.records:
            if r.kind() == VIEW:
                f, n, m = r.floats(24), r.word(4), r.word(5)
                out[r.word(3) - 1] = {
                    "view": r.word(3), "cells": (n, m), "angles": tuple(f[:2]),
                    "size": tuple(f[2:4]), "point": tuple(f[4:7]),
                    "dirs": (tuple(f[7:10]), tuple(f[10:13])), "damage": rows(f[13:], 1)}
            elif r.kind() == VIEW_HITS:
                hits[r.word(3) - 1] = rows(r.floats(24), 3)
        for v, view in out.items():
            view["hits"] = hits.get(v, rows([], 3))
        return [out[v] for v in sorted(out)]

    def layers(self):
        """The armour layers of every trajectory that crossed any:
        {(view index, trajectory index): {"material": IDs, "thickness",
        "angle" (degrees), "part": IDs, "lof": lengths along the flight}},
        both indices 0-based, the layers in the order met."""
        out = {}
        for r in self.records:
            if r.kind() != VIEW_LAYERS:
                continue
            e = (len(r.data) - 20) // 20
            i, f = r.ints(20), r.floats(20)
            out[(r.word(3) - 1, r.word(4))] = {
                "material": i[:e], "thickness": f[e:2 * e], "angle": f[2 * e:3 * e],
                "part": i[3 * e:4 * e], "lof": f[4 * e:5 * e]}
        return out


class Frame:
    """The records of one frame file."""

    def __init__(self, db, number, records):
        self.db, self.number, self.records = db, number, records

    def names(self):
        seen = []
        for r in self.records:
            n = record_name(r)
            if n is not None and n not in seen:
                seen.append(n)
        return seen

    def array(self, name, element_type=None):
        """The frame's array of that name; initial records where the frame has
        none (the structure of a frame without split nodes)."""
        try:
            return pick(self.db, self.records, name, element_type)
        except KeyError:
            return self.db.array(name, element_type)

    def rebar(self, name):
        """One value of every bar: "Diameter", "Damage", "Effective plastic
        strain", "Axial stress", "Axial force" or "Shear stress"."""
        for r in self.records:
            if r.kind() == REBAR_SCALAR and r.name(8) == name:
                return rows(r.floats(48), 1)
        raise KeyError("no bar array %r" % name)

    def rebar_failed(self):
        """1 for every bar that has failed, else 0."""
        for r in self.records:
            if r.kind() == REBAR_FAILED:
                return rows(r.ints(8), 1)
        raise KeyError("no bar failure record")

    def particle_groups(self):
        """(part ID, particle type) of every particle group of the frame."""
        return [(r.word(2), r.word(3)) for r in self.records if r.kind() == PARTICLE_LIVE]

    def particles(self, part):
        """The particles of one group: {"live": 1 or 0 per particle, "alive":
        the count of live ones, "Coordinate" and "Velocity": (x, y, z) per
        particle, and the scalars ("Pressure", "Temperature", ...)}."""
        out = {}
        for r in self.records:
            if r.word(2) != part:
                continue
            k = r.kind()
            if k == PARTICLE_LIVE:
                out["alive"] = r.word(4)
                out["live"] = rows(list(r.data[20:]), 1)
            elif k == PARTICLE_VECTOR:
                out[VECTOR_NAMES.get(r.word(4), str(r.word(4)))] = rows(r.floats(20), 3)
            elif k == PARTICLE_SCALAR:
                out[r.name(20)] = rows(r.floats(60), 1)
        if not out:
            raise KeyError("no particle group %d" % part)
        return out

    def fragments(self):
        """The broken bodies of the frame: per fragment its number, kind,
        mass, velocity, centre of gravity, spin, box (nine values) and the
        members."""
        out = []
        for r in self.records:
            if r.kind() != FRAGMENT:
                continue
            f = r.floats(0)
            out.append({"id": r.word(3), "mass": f[4], "type": r.word(5),
                        "velocity": f[6:9], "cog": f[9:12], "spin": f[12:15],
                        "shape": f[15:24], "members": r.ints(96)})
        return out

    def sph(self):
        """The SPH particles of the frame, in the order of db.sph_parts():
        "Coordinate" (and "Velocity" unless the node output level leaves it
        out) as (x, y, z) per particle, every scalar by its name ("Pressure",
        "SPH density", "SPH smoothing length", ...) and "eroded": the
        positions (0-based) of the particles failed or out of the run."""
        out = {}
        for r in self.records:
            k = r.kind()
            if k == SPH_VECTOR:
                out[r.name(12)] = rows(r.floats(52), 3)
            elif k == SPH_SCALAR:
                out[r.name(12)] = rows(r.floats(52), 1)
            elif k == SPH_ERODED:
                out["eroded"] = r.ints(8)
        if not out:
            raise KeyError("no SPH records in frame %d" % self.number)
        out.setdefault("eroded", [])
        return out

    def gas_names(self):
        """Names of the gas-grid quantities of the frame ("Pressure",
        "Velocity" (speed), "Liquid" (1 where explosive products fill at least
        half the cell) and "Density")."""
        return [r.name(56) for r in self.records if r.kind() == GAS]

    def gas(self, name, grid=1):
        """One gas quantity: {"cells": (nx, ny, nz), "min": box corner,
        "max": box corner, "values": one per cell, x fastest}."""
        at = 0
        for r in self.records:
            if r.kind() != GAS or r.name(56) != name:
                continue
            at += 1
            if at != grid:
                continue
            cells = tuple(r.ints(44)[:3])
            return {"cells": cells, "min": tuple(r.floats(20)[:3]),
                    "max": tuple(r.floats(32)[:3]), "values": rows(r.floats(96), 1)}
        raise KeyError("no gas quantity %r" % name)

    def spot_welds(self):
        """Every weld: its ID, radius, search distance and points; per point
        its number, centre (x, y, z), direction (x, y, z) and damage (0 to 1)."""
        out = []
        for r in self.records:
            if r.kind() != SPOT_WELD:
                continue
            n = r.word(3)
            points = []
            for p in range(n):
                at = 24 + 32 * p
                number = struct.unpack_from("<i", r.data, at)[0]
                v = struct.unpack_from("<7f", r.data, at + 4)
                points.append({"number": number, "centre": v[0:3], "direction": v[3:6],
                               "damage": v[6]})
            out.append({"id": r.word(2), "radius": r.real(4), "search": r.real(5),
                        "points": points})
        return out

    def eroded(self, element_type=None):
        """User IDs of the elements eroded up to this frame."""
        out = []
        for r in self.records:
            if r.kind() == ERODED and element_type in (None, r.word(2)):
                out += r.ints(12)
        return out


def pick(db, records, name, wanted):
    found = [r for r in records if record_name(r) == name
             and (wanted is None or element_type(r) in (None, wanted))]
    if not found:
        raise KeyError("no array %r" % name)
    if len(found) > 1:
        raise KeyError("array %r in element types %s: pass element_type"
                       % (name, [element_type(r) for r in found]))
    return values(db, found[0])


def values(db, r):
    """The values of one record, one row per node or element."""
    k = r.kind()
    if k in (NODE_ID, FREE_NODES):
        return rows(r.ints(8), 1)
    if k in (ELEMENT_ID, ELEMENT_PART, ERODED):
        return rows(r.ints(12), 1)
    if k in (MASS, VOLUME):
        return rows(r.floats(12), 1)
    if k == NODE_VECTOR:
        return rows(r.doubles(52), 3)
    if k == NODE_SCALAR:
        return rows(r.floats(52), 1)
    count = db.element_counts()[r.word(2)]
    if k == STRUCTURE:
        v = r.ints(52)
        return rows(v, len(v) // count)
    if k == ELEMENT_SCALAR:
        v = r.floats(56)
        return rows(v, len(v) // count)
    if k == ELEMENT_TENSOR:
        v = r.floats(56)
        return rows(v, len(v) // count)  # six values (xx yy zz xy yz zx) per point
    raise KeyError("record kind %d holds no array" % k)


def main(argv):
    folder = argv[1] if len(argv) > 1 else "."
    db = Database(folder)
    frames = db.frames()
    print("%d frames: %s" % (len(frames), ", ".join("%d at %g" % f for f in frames)))
    for t, n in sorted(db.element_counts().items()):
        print("%d %s (type %d)" % (n, ELEMENT_TYPES.get(t, "elements"), t))
    if frames:
        last = db.frame(frames[-1][0])
        print("arrays of frame %d: %s" % (last.number, ", ".join(last.names())))
        print("eroded elements: %d" % len(last.eroded()))


if __name__ == "__main__":
    main(sys.argv)
