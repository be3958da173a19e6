#!/usr/bin/env python3
"""The program's own instructions in a callgrind profile of one thread.

Usage: callgrindOwn.py <callgrind.out file>
Prints "total <Ir> driver <Ir> sound <Ir>": every instruction the profile
counts; those spent inside the OpenGL driver and the X libraries (Mesa, the
software rasteriser and the code it compiles, which callgrind sees as
"???"); and those inside the sound library (its mixing runs on the main
thread only under fixed-step time, on a thread of its own otherwise). Each
is the inclusive cost of every call from an object outside that group into
one inside it. What is left is the program's own work with the C and C++
libraries, the decoder and SDL it runs on.
"""
import re
import sys

DRIVER = re.compile(r"(libGL|libGLX|libGLdispatch|libglapi|libgallium|_dri\.so|libLLVM|libX|libxcb|libdrm|"
                    r"libxshmfence|libvulkan|libelf|libz\.|libzstd|libexpat|^\?\?\?$)")


def name_of(table, text):
    m = re.match(r"\((\d+)\)(?: (.*))?", text)
    if not m:
        return text
    if m.group(2) is not None:
        table[m.group(1)] = m.group(2)
    return table.get(m.group(1), "")


SOUND = re.compile(r"libopenal")


def main(path):
    objects = {}
    ob = cob = ""
    total = driver = sound = 0
    pending_call = False
    positions = 1
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("positions:"):
                positions = len(line.split()[1:])
                continue
            if not line or line[0].isalpha() or line[0] == "#":
                if line.startswith("ob="):
                    ob = name_of(objects, line[3:])
                    cob = ""
                elif line.startswith("cob="):
                    cob = name_of(objects, line[4:])
                elif line.startswith("calls="):
                    pending_call = True
                elif line.startswith("fn="):
                    cob = ""
                continue
            if not (line[0].isdigit() or line[0] in "+-*"):
                continue
            fields = line.split()
            cost = int(fields[positions]) if len(fields) > positions else 0
            if pending_call:
                callee = cob or ob
                if DRIVER.search(callee) and not DRIVER.search(ob):
                    driver += cost
                elif SOUND.search(callee) and not SOUND.search(ob) and not DRIVER.search(ob):
                    sound += cost
                pending_call = False
                cob = ""
            else:
                total += cost
    print(f"total {total} driver {driver} sound {sound}")


if __name__ == "__main__":
    main(sys.argv[1])
