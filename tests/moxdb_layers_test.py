#!/usr/bin/env python3
"""moxdb's folders keep the order docs/design.md declares: a file includes only files of its own
folder or of a folder below it, every folder is declared, and no file includes one that includes
it back.

    moxdb_layers_test.py SOURCE_DIR
"""
import os
import re
import sys

root = sys.argv[1]
design = open(os.path.join(root, "docs", "design.md"), encoding="utf-8").read()
declared = re.search(r"Inside moxdb, calls go down this order:(.*?)then\s+the\s+program's", design,
                     re.S)
if not declared:
    sys.exit("FAIL: docs/design.md declares no order of moxdb's folders")
# One rank per ';'-separated step; the folders of a step stand side by side.
rank = {}
for step, text in enumerate(declared.group(1).split(";")):
    for name in re.findall(r"`([a-z_]+)/`|(main\.cc)", text):
        rank[name[0] or "."] = step
if len(rank) < 3:
    sys.exit("FAIL: the order in docs/design.md names %d folders; this test reads it wrongly"
             % len(rank))

moxdb = os.path.join(root, "tools", "moxdb")
include = re.compile(r'#include "tools/moxdb/([^"]+)"')
includes = {}
for folder, _, files in os.walk(moxdb):
    for name in files:
        if name.endswith((".h", ".cc")):
            path = os.path.relpath(os.path.join(folder, name), moxdb)
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                includes[path] = include.findall(source.read())


def folder_of(path):
    return os.path.dirname(path) or "."


faults = []
for path in sorted(includes):
    if folder_of(path) not in rank:
        faults.append("%s: folder %s is not in the order of docs/design.md"
                      % (path, folder_of(path)))
        continue
    for target in includes[path]:
        if target not in includes:
            faults.append("%s includes %s, which does not exist" % (path, target))
        elif (folder_of(target) != folder_of(path)
              and not rank.get(folder_of(target), -1) > rank[folder_of(path)]):
            faults.append("%s includes %s, not below it" % (path, target))

# A file's unit is its header with its source; a circle among units is a circle of includes.
units = {}
for path, targets in includes.items():
    unit = os.path.splitext(path)[0]
    named = {os.path.splitext(target)[0] for target in targets}
    units.setdefault(unit, set()).update(named - {unit})


def circle_from(start):
    path, seen = [start], set()
    def walk(unit):
        for nxt in sorted(units.get(unit, ())):
            if nxt == start:
                return path + [start]
            if nxt not in seen:
                seen.add(nxt)
                path.append(nxt)
                found = walk(nxt)
                if found:
                    return found
                path.pop()
        return None
    return walk(start)


for unit in sorted(units):
    circle = circle_from(unit)
    if circle:
        faults.append("include circle: " + " -> ".join(circle))
        break

if faults:
    print("FAIL:\n" + "\n".join(faults))
    sys.exit(1)
folders = {folder_of(path) for path in includes}
print("%d files in %d folders keep the order" % (len(includes), len(folders)))
