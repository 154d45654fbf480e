#!/usr/bin/env python3
"""Prints, as hex text, the zips that update_child_test.cpp expects or feeds
to the stand-in tar:

- kStoredZip: the stored zip of a folder d holding a.txt = "abc", as the
  stand-in tar must write it, built here field by field with struct from the
  record layouts (not by the launcher's code);
- kDeflatedZip: the same folder with a deflated d/b.txt after it, written by
  Python's own zipfile module, so a real zip tool's compressed entry.

Run: python3 make_stored_zip_fixture.py
"""
import io
import struct
import zipfile
import zlib

DOS_DATE = 0x0021  # 1980-01-01
FOLDER_ATTRIBUTES = 0x10


def stored_zip(entries):
    """entries: (name, data) pairs; a name ending with "/" is a folder."""
    local, central = b"", b""
    for name, data in entries:
        raw = name.encode()
        crc = 0 if name.endswith("/") else zlib.crc32(data)
        # version needed, flags, method, time, date, crc, sizes, name and extra lengths
        shared = struct.pack("<HHHHHIIIHH", 20, 0, 0, 0, DOS_DATE, crc, len(data), len(data), len(raw), 0)
        attributes = FOLDER_ATTRIBUTES if name.endswith("/") else 0
        central += b"PK\x01\x02" + struct.pack("<H", 20) + shared + struct.pack("<HHHII", 0, 0, 0, attributes,
                                                                                len(local)) + raw
        local += b"PK\x03\x04" + shared + raw + data
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), len(local), 0)
    return local + central + end


def deflated_zip():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("d/", (1980, 1, 1, 0, 0, 0)), b"")
        z.writestr(zipfile.ZipInfo("d/a.txt", (1980, 1, 1, 0, 0, 0)), b"abc")
        deflated = zipfile.ZipInfo("d/b.txt", (1980, 1, 1, 0, 0, 0))
        deflated.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(deflated, b"b" * 200)
    return out.getvalue()


def show(name, data):
    text = data.hex()
    print(f"// {len(data)} bytes")
    print(f"const char {name}[] =")
    rows = [text[i:i + 96] for i in range(0, len(text), 96)]
    for i, row in enumerate(rows):
        print(f'    "{row}"' + (";" if i == len(rows) - 1 else ""))


stored = stored_zip([("d/", b""), ("d/a.txt", b"abc")])
assert len(stored) == 195
show("kStoredZip", stored)
show("kDeflatedZip", deflated_zip())
