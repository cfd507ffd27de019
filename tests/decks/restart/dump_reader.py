"""Reader of restart dumps ("kestrom_database<d>.bin"), field by field.

A dump is a length-marked record file: each record is framed by its 32-bit
byte count before and after it; a long record is split into sub-records whose
leading count is negative when another follows and whose trailing count is
negative when one precedes it. After the pools comes the end record: two
32-bit integers, 1999 and the CRC-32 of the data of every record before it
(a dump of the earlier format ends with its pools). A model with SPH
particles has four SPH records between iglobal_ and the clocks.
"""
import struct
import zlib

IGLOBAL_WORDS = 3148
RGLOBAL_WORDS = 11657
POINTER_SLOTS = 10000
KEYWORD_IDS = 10000
POOLS = "irsc"
SPH_PRESENT_WORD = 181
SPH_HISTORY_SLOTS = 100
POOL_FORMATS = {"i": ("<i", 4), "r": ("<d", 8), "s": ("<f", 4), "c": ("c", 1)}


class DumpError(Exception):
    pass


class Records:
    def __init__(self, data):
        self.data = data
        self.at = 0
        self.crc = 0

    def next(self):
        record = self.record()
        self.crc = zlib.crc32(record, self.crc)
        return record

    def record(self):
        parts = []
        first = True
        while True:
            if self.at + 4 > len(self.data):
                raise DumpError(f"file ends before a record at byte {self.at}")
            (lead,) = struct.unpack_from("<i", self.data, self.at)
            n = abs(lead)
            start = self.at + 4
            if start + n + 4 > len(self.data):
                raise DumpError(f"record at byte {self.at} runs past the end")
            (trail,) = struct.unpack_from("<i", self.data, start + n)
            if (trail if first else -trail) != n:
                raise DumpError(f"record at byte {self.at}: markers {lead} and {trail}")
            parts.append(self.data[start:start + n])
            self.at = start + n + 4
            first = False
            if lead >= 0:
                return b"".join(parts)

    def exact(self, size, what):
        record = self.next()
        if len(record) != size:
            raise DumpError(f"{what}: {len(record)} bytes, expected {size}")
        return record


class Dump:
    """Rows 1-17 of a dump; `subrecords` counts the pool records that were split."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        self.size = len(data)
        r = Records(data)
        self.version = r.exact(25, "version").decode("latin-1")
        self.array_size = list(struct.unpack("<16q", r.exact(128, "pool sizes")))
        self.pointers = {p: [] for p in POOLS}
        for _ in range(POINTER_SLOTS):
            for p in POOLS:
                self.pointers[p].append(struct.unpack("<2q", r.exact(16, "pointer table")))
        self.keywords = [struct.unpack("<i4q", r.exact(36, "keyword directory"))
                         for _ in range(KEYWORD_IDS)]
        reals = list(struct.unpack(f"<{RGLOBAL_WORDS}d", r.exact(8 * RGLOBAL_WORDS, "rglobal")))
        self.rglobal_stored = reals[:]
        reals[36], reals[37] = reals[37], reals[36]
        self.rglobal = reals
        self.iglobal = list(struct.unpack(f"<{IGLOBAL_WORDS}i",
                                          r.exact(4 * IGLOBAL_WORDS, "iglobal")))
        # With SPH particles (iglobal_ word 181): the SPH switches, reals,
        # history flags and history names.
        self.sph_iglobal, self.sph_rglobal = [], []
        if self.ig(SPH_PRESENT_WORD) != 0:
            ints, reals = r.next(), r.next()
            if len(ints) % 4 or len(reals) % 8:
                raise DumpError(f"SPH records: {len(ints)} and {len(reals)} bytes")
            self.sph_iglobal = [v[0] for v in struct.iter_unpack("<i", ints)]
            self.sph_rglobal = [v[0] for v in struct.iter_unpack("<d", reals)]
            self.sph_flags = r.exact(4 * SPH_HISTORY_SLOTS, "SPH history flags")
            self.sph_names = r.exact(40 * SPH_HISTORY_SLOTS, "SPH history names")
        self.timer = [struct.unpack("<f", r.exact(4, "timer"))[0] for _ in range(50)]
        self.tables = [[struct.unpack("<i", r.exact(4, "layout"))[0] for _ in range(100)]
                       for _ in range(5)]
        labels, values = [], []
        for _ in range(200):
            labels.append(r.exact(1, "info label"))
            values.append(r.exact(1, "info value"))
        self.labels = b"".join(labels)
        self.values = b"".join(values)
        self.pools = {}
        for k, p in enumerate(POOLS):
            used = self.array_size[4 + k]
            fmt, width = POOL_FORMATS[p]
            self.pools[p] = r.exact(width * used, f"pool {p}")
        self.ended = r.at != len(data)
        if self.ended:
            crc = r.crc
            mark, check = struct.unpack("<iI", r.exact(8, "end record"))
            if mark != 1999 or check != crc:
                raise DumpError(f"end record {mark}, {check:#x}: expected 1999, {crc:#x}")
        if r.at != len(data):
            raise DumpError(f"{len(data) - r.at} bytes after the end record")

    def ig(self, word):
        return self.iglobal[word - 1]

    def rg(self, word):
        return self.rglobal[word - 1]

    def pool_values(self, p):
        fmt, width = POOL_FORMATS[p]
        if p == "c":
            return self.pools[p]
        return [v[0] for v in struct.iter_unpack(fmt, self.pools[p])]
