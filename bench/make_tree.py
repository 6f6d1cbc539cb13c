#!/usr/bin/env python3
"""Generates a folder tree of about N entries with a realistic shape for the
scan benchmark: folders of very different sizes (most small, a few with
thousands of files), names of varied length and extension, a few deep
branches, sparse files of varied apparent size. Deterministic for a seed."""
import os
import random
import sys

EXTENSIONS = ["txt", "c", "h", "cpp", "py", "so", "png", "jpg", "html", "js", "json", "md",
              "gz", "o", "mp3", "pdf", "xml", "", "TXT", "JPG", "tar.gz"]
SYLLABLES = ["ka", "lo", "mi", "ne", "ra", "tu", "vo", "xe", "ba", "co", "de", "fi", "gu",
             "ho", "ji", "_", "-", "1", "2", "3", " ", "data", "lib", "test", "src"]


def name(rng):
    length = int(rng.paretovariate(1.6) * 3)
    text = "".join(rng.choice(SYLLABLES) for _ in range(max(1, min(length, 30)))).strip() or "x"
    return text


def file_count(rng):
    # Mostly a handful, sometimes hundreds, rarely thousands.
    r = rng.random()
    if r < 0.45:
        return rng.randint(0, 3)
    if r < 0.93:
        return rng.randint(4, 15)
    if r < 0.995:
        return rng.randint(16, 150)
    return rng.randint(151, 3000)


def make(root, target, seed):
    rng = random.Random(seed)
    os.makedirs(root, exist_ok=True)
    entries = 0
    queue = [(root, 0)]
    while queue and entries < target:
        folder, depth = queue.pop(rng.randrange(len(queue)))
        used = set()
        for _ in range(min(file_count(rng), target - entries)):
            n = name(rng)
            ext = rng.choice(EXTENSIONS)
            full = n + ("." + ext if ext else "")
            if full in used:
                continue
            used.add(full)
            path = os.path.join(folder, full)
            fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o644)
            size = int(rng.paretovariate(0.9) * 500)
            if size:
                os.ftruncate(fd, min(size, 1 << 34))
            os.close(fd)
            entries += 1
        subfolders = 0 if depth > 14 else rng.choice([0, 0, 0, 1, 1, 2, 3, 4, 6, 8])
        if depth < 2:
            # Wider at the top as trees grow, as real disks are.
            subfolders = max(subfolders, int(20 * (target / 100000) ** 0.5))
        for _ in range(subfolders):
            if entries >= target:
                break
            n = name(rng)
            if n in used:
                continue
            used.add(n)
            path = os.path.join(folder, n)
            os.mkdir(path)
            entries += 1
            queue.append((path, depth + 1))
    return entries


if __name__ == "__main__":
    root, target = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    print(make(root, target, seed))
