"""Unpacks a result-file archive ("kestrom_database<d>.dat") into a folder.

usage: archive_reader.py <archive> <folder>   (prints one line per file)
Records: uint64 length L, int32 kind, 128-byte name, L - 132 body bytes.
"""
import struct
import sys
from pathlib import Path


def records(data):
    at = 0
    while at < len(data):
        (length,) = struct.unpack_from("<Q", data, at)
        at += 8
        if length == 0:
            continue
        if length < 132 or at + length > len(data):
            raise ValueError(f"damaged record at byte {at - 8}")
        (kind,) = struct.unpack_from("<i", data, at)
        name = data[at + 4:at + 132].split(b"\0", 1)[0].decode()
        yield kind, name, data[at + 132:at + length]
        at += length


def main():
    data = Path(sys.argv[1]).read_bytes()
    out = Path(sys.argv[2])
    for kind, name, body in records(data):
        if kind == 1:
            print(f"title {name} version {struct.unpack_from('<i', body)[0]}")
        elif kind in (2, 3):
            (out / name).write_bytes(body)
            print(f"{'text' if kind == 2 else 'binary'} {name} {len(body)}")


if __name__ == "__main__":
    main()
