#!/usr/bin/env python3
"""Copies a ZIP archive with the CRC-32 of one member changed in its central
directory entry, where extractors read it; the data and the password check
(Info-ZIP takes the check byte from the time when it encrypts) stay valid.

    wrong_crc.py SOURCE DESTINATION MEMBER
"""
import struct
import sys

source, destination, member = sys.argv[1], sys.argv[2], sys.argv[3].encode()
data = bytearray(open(source, "rb").read())
position = data.find(b"PK\x01\x02")
changed = False
while position >= 0:
    name_length, = struct.unpack_from("<H", data, position + 28)
    if data[position + 46:position + 46 + name_length] == member:
        crc, = struct.unpack_from("<I", data, position + 16)
        struct.pack_into("<I", data, position + 16, crc ^ 0x00010000)
        changed = True
    position = data.find(b"PK\x01\x02", position + 46)
if not changed:
    sys.exit("no member %s in %s" % (member.decode(), source))
open(destination, "wb").write(bytes(data))
