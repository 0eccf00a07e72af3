#!/usr/bin/env python3
"""Prints the medians of a hyperfine JSON export, the ratio of quillmere-find
to the fastest peer, and the peak memory of each tool.

Usage: report_times.py TIMES.json RSS.tsv (RSS.tsv: name<TAB>kilobytes)"""
import json
import statistics
import sys


def main():
    with open(sys.argv[1]) as f:
        results = json.load(f)["results"]
    rss = {}
    with open(sys.argv[2]) as f:
        for line in f:
            name, _, kb = line.rstrip("\n").partition("\t")
            rss[name] = int(kb) if kb.strip().isdigit() else None

    rows = []
    for r in results:
        median = statistics.median(r["times"])
        rows.append((r["command"], median, r["mean"], min(r["times"]), rss.get(r["command"])))

    print()
    print(f"{'tool':<22}{'median s':>10}{'mean s':>10}{'min s':>10}{'peak MB':>10}")
    for name, median, mean, low, kb in rows:
        mb = f"{kb / 1024:.1f}" if kb else "?"
        print(f"{name:<22}{median:>10.3f}{mean:>10.3f}{low:>10.3f}{mb:>10}")

    ours = next(r for r in rows if r[0] == "quillmere-find")
    peers = [r for r in rows if r[0] != "quillmere-find"]
    fastest = min(peers, key=lambda r: r[1])
    ratio = ours[1] / fastest[1]
    print()
    print(f"quillmere-find median / fastest peer ({fastest[0]}) median = {ratio:.2f} (target <= 0.40)")
    jd = next((r for r in peers if r[0].startswith("jdupes")), None)
    if jd and jd[4] and ours[4]:
        print(f"quillmere-find peak memory / jdupes = {ours[4] / jd[4]:.2f} (target <= 1.00)")


if __name__ == "__main__":
    main()
