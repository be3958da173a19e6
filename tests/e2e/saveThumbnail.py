#!/usr/bin/env python3
"""Writes the thumbnail of a save file as a PPM picture.

usage: saveThumbnail.py <save file> <picture.ppm>

The file is the state file of the game: a version, then chunks of a 3-byte
tag and an int32 length; the "APP" chunk starts with its version, the
description, the date (8 bytes), three int32 values, the script text
(version 2 on), then the thumbnail's width and height and its rows top
down, each pixel blue, green, red, 0.
"""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    at = 4
    while at + 7 <= len(data):
        tag = data[at:at + 3]
        (length,) = struct.unpack_from("<i", data, at + 3)
        start = at + 7
        if tag == b"APP":
            (version,) = struct.unpack_from("<i", data, start)
            p = start + 4
            (n,) = struct.unpack_from("<i", data, p)
            p += 4 + n + 8 + 12
            if version >= 2:
                (n,) = struct.unpack_from("<i", data, p)
                p += 4 + n
            width, height = struct.unpack_from("<ii", data, p)
            p += 8
            rgb = bytearray()
            for i in range(width * height):
                b, g, r = data[p + 4 * i:p + 4 * i + 3]
                rgb += bytes((r, g, b))
            with open(sys.argv[2], "wb") as out:
                out.write(b"P6\n%d %d\n255\n" % (width, height))
                out.write(rgb)
            return 0
        at = start + length
    print("no APP chunk", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
