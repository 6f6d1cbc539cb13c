#!/usr/bin/env python3
"""Grows a share of a tree's files, for the history benchmark: each run picks
FRACTION of the files named in LIST (one path a line; made once from the
tree with `find TREE -type f > LIST`) by the seed STEP and appends 100
bytes to each, as a day of work changes a disk.

    grow_files.py LIST STEP FRACTION"""
import random
import sys


def main():
    list_path, step, fraction = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    with open(list_path, "rb") as f:
        files = f.read().split(b"\n")
    files = [p for p in files if p]
    rng = random.Random(step)
    for path in rng.sample(files, max(1, int(len(files) * fraction))):
        with open(path, "ab") as f:
            f.write(b"x" * 100)


if __name__ == "__main__":
    main()
