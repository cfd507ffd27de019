"""A reader of result-database files for the deck tests, written from the
file format alone: a 20-byte header (main files), then records each behind a
32-bit length word that counts itself; a compressed record keeps its 12 head
bytes plain, followed by the 8-byte body size, 5 LZMA property bytes and a
raw LZMA1 stream."""
import lzma
import struct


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
