#!/usr/bin/env python3
"""Checks that quillmere-find and fdupes -r find the same groups.

Usage: compare_groups.py QUILLMERE_REPORT FDUPES_OUTPUT

quillmere-find lists a file reached under several names (hard links) once,
under the first name its walk met; fdupes -r (without -H) also leaves out
all but one name, though not always the same one. Both list empty files.
So groups are compared as sets of files (device, inode), each group being
the set of distinct files it holds; a group left with fewer than two
distinct files is no group."""
import os
import sys


def quillmere_groups(path):
    groups, current = [], None
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            if not line:
                continue
            if line.startswith(b"  "):
                current.append(line[2:])
            else:
                current = []
                groups.append(current)
    return groups


def fdupes_groups(path):
    groups, current = [], []
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            if line:
                current.append(line)
            elif current:
                groups.append(current)
                current = []
    if current:
        groups.append(current)
    return groups


def normalise(groups):
    out, missing = set(), 0
    for group in groups:
        ids = set()
        for p in group:
            try:
                st = os.lstat(p)
            except OSError:
                missing += 1
                continue
            ids.add((st.st_dev, st.st_ino))
        if len(ids) >= 2:
            out.add(frozenset(ids))
    return out, missing


def main():
    ours_raw = quillmere_groups(sys.argv[1])
    theirs_raw = fdupes_groups(sys.argv[2])
    ours, m1 = normalise(ours_raw)
    theirs, m2 = normalise(theirs_raw)
    print(f"quillmere-find: {len(ours_raw)} groups, {sum(map(len, ours_raw))} files")
    print(f"fdupes -r:      {len(theirs_raw)} groups, {sum(map(len, theirs_raw))} files")
    if m1 or m2:
        print(f"(paths gone since the runs: {m1} / {m2})")
    only_ours, only_theirs = ours - theirs, theirs - ours
    if not only_ours and not only_theirs:
        print(f"Same groups: {len(ours)} groups of distinct files (hard links folded).")
        return 0
    print(f"DIFFERENT: {len(only_ours)} groups only in quillmere-find, {len(only_theirs)} only in fdupes")
    return 1


if __name__ == "__main__":
    sys.exit(main())
