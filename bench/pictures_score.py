#!/usr/bin/env python3
"""Scores a quillmere-find --similar-pictures report of bench/pictures.sh's
corpus (files pNN-VARIANT.EXT in CORPUS/pNN/): per kind of variant, the
share grouped with its original (recall); the groups that mix two
photographs, and the share of pairs within groups that are of one
photograph (precision).

Usage: pictures_score.py LEVEL REPORT CORPUS"""
import os
import re
import sys

level, report, corpus = sys.argv[1:4]
groups = []
for line in open(report, encoding="utf-8", errors="replace"):
    if not line.startswith("  "):
        groups.append([])
        continue
    m = re.match(r"([pd]\d+)-(.+)$", os.path.basename(line.rstrip("\n").split("\t")[-1]))
    if m and groups:
        groups[-1].append((m.group(1), m.group(2)))

group_of = {member: g for g, members in enumerate(groups) for member in members}
photos = sorted(p for p in os.listdir(corpus) if p.startswith("p"))
kinds = ["resize50.jpg", "resize25.jpg", "quality60.jpg", "convert.png", "convert.webp", "convert.heic",
         "exifrotated.jpg", "crop5.jpg", "bright10.jpg"]
recall = {}
for kind in kinds:
    hits = sum(1 for p in photos
               if group_of.get((p, "original.jpg")) is not None
               and group_of.get((p, "original.jpg")) == group_of.get((p, kind)))
    recall[kind] = hits / max(1, len(photos))
mixed = sum(1 for g in groups if len({p for p, _ in g}) > 1)
pairs = same = 0
for g in groups:
    for i in range(len(g)):
        for j in range(i + 1, len(g)):
            pairs += 1
            same += g[i][0] == g[j][0]
precision = same / pairs if pairs else 1.0
print(f"{level:16s} {len(groups):3d} groups, {mixed} mixing photographs, pair precision {precision:.3f}")
print("   recall: " + ", ".join(f"{k.split('.')[0] if k.startswith(('resize', 'quality', 'exif', 'crop', 'bright')) else k} {v:.2f}"
                            for k, v in recall.items()))
