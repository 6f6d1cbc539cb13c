#!/usr/bin/env python3
"""Changes a generated tree the way time changes a disk, and undoes it, for
the comparison benchmark: one top-level folder removed (moved aside), one
renamed, one folder of 1,000 files added, 1,000 files grown and 1,000 shrunk.

    change_tree.py change TREE UNDO.json   changes TREE, writes how to undo it
    change_tree.py undo UNDO.json          puts TREE back, removes UNDO.json

Deterministic: the folders and files are the first ones in byte order."""
import json
import os
import shutil
import sys


def files_in_order(tree, count):
    found = []
    for folder, subfolders, files in os.walk(tree):
        subfolders.sort()
        for name in sorted(files):
            found.append(os.path.join(folder, name))
            if len(found) == count:
                return found
    return found


def change(tree, undo_path):
    tops = sorted(d for d in os.listdir(tree) if os.path.isdir(os.path.join(tree, d)))
    removed, renamed = os.path.join(tree, tops[2]), os.path.join(tree, tops[4])
    aside = tree.rstrip("/") + ".removed"
    undo = {"tree": tree, "moves": [], "sizes": [], "added": os.path.join(tree, "added-by-change")}
    shutil.move(removed, aside)
    undo["moves"].append([aside, removed])
    os.rename(renamed, renamed + ".renamed")
    undo["moves"].append([renamed + ".renamed", renamed])
    files = files_in_order(tree, 2000)
    for i, path in enumerate(files):
        size = os.path.getsize(path)
        undo["sizes"].append([path, size])
        os.truncate(path, size + 4096 if i % 2 == 0 else size // 2)
    os.makedirs(undo["added"])
    for i in range(1000):
        with open(os.path.join(undo["added"], "new%d.dat" % i), "wb") as f:
            f.truncate(5000)
    with open(undo_path, "w") as f:
        json.dump(undo, f)


def undo(undo_path):
    with open(undo_path) as f:
        undo = json.load(f)
    shutil.rmtree(undo["added"], ignore_errors=True)
    for path, size in undo["sizes"]:
        if os.path.exists(path):
            os.truncate(path, size)
    for source, target in undo["moves"]:
        if os.path.exists(source):
            shutil.move(source, target)
    os.remove(undo_path)


if __name__ == "__main__":
    if sys.argv[1] == "change":
        change(sys.argv[2], sys.argv[3])
    else:
        undo(sys.argv[2])
