#!/usr/bin/env python3
"""Writes a tree like a shared music or photo collection on a NAS.

Albums of 40 files of 50 KB to 3 MB; about 15 % of the files copied into
backup folders (whole albums and single files); and files of the same size
as another that differ (in the first block, in the middle or only in the
last byte), so that every stage of a duplicate finder has work.

Usage: share_tree.py FOLDER [ALBUMS]   (default 65 albums, about 3,000 files)
"""
import os
import random
import sys

root = sys.argv[1]
albums = int(sys.argv[2]) if len(sys.argv) > 2 else 65
rng = random.Random(24)
files = []  # (path, size)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


for a in range(albums):
    folder = os.path.join(root, "music", f"artist{a // 5:02d}", f"album{a:03d}")
    for t in range(40):
        size = rng.randint(50_000, 3_000_000)
        path = os.path.join(folder, f"track{t:02d}.flac")
        write(path, rng.randbytes(size))
        files.append((path, size))

# Backups: a few whole albums, then single files, up to 15 % of the files.
target = len(files) * 15 // 100
copied = 0
backup = 0
album_list = sorted({os.path.dirname(p) for p, _ in files})
for folder in rng.sample(album_list, max(1, albums // 20)):
    dest = os.path.join(root, "backup", f"set{backup:02d}", os.path.basename(folder))
    backup += 1
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            write(os.path.join(dest, name), f.read())
        copied += 1
for path, _ in rng.sample(files, len(files)):
    if copied >= target:
        break
    dest = os.path.join(root, "backup", "loose", f"{copied:05d}-{os.path.basename(path)}")
    if os.path.exists(dest):
        continue
    with open(path, "rb") as f:
        write(dest, f.read())
    copied += 1

# Same size, other content: near copies that differ in one byte at the
# start, in the middle or at the end.
for k, (path, size) in enumerate(rng.sample(files, 40)):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    where = [0, size // 2, size - 1][k % 3]
    data[where] ^= 0xFF
    write(os.path.join(root, "edited", f"edit{k:02d}-{os.path.basename(path)}"), bytes(data))

total = sum(len(fs) for _, _, fs in os.walk(root))
print(f"{total} files in {root}")
