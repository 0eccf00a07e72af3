#!/usr/bin/env python3
"""Where a run on the latency file system spent its time: from the trace of
latencyfs -T, for each stretch of STEP ms the requests begun by kind and the
requests in flight on average, then the totals.

Usage: bench/share_trace.py TRACE [STEP_MS]   (default 100)
"""
import collections
import sys


def main():
    path = sys.argv[1]
    step = int(sys.argv[2]) * 1000 if len(sys.argv) > 2 else 100000
    records = []
    with open(path) as f:
        for line in f:
            kind, begin, end, size = line.split()[:4]
            records.append((kind, int(begin), int(end), int(size)))
    if not records:
        print("no requests")
        return
    t0 = min(r[1] for r in records)
    t1 = max(r[2] for r in records)
    buckets = (t1 - t0) // step + 1
    kinds = sorted({r[0] for r in records})
    begun = [collections.Counter() for _ in range(buckets)]
    busy = [0.0] * buckets
    for kind, begin, end, _ in records:
        begun[(begin - t0) // step][kind] += 1
        b = begin
        while b < end:
            k = (b - t0) // step
            edge = t0 + (k + 1) * step
            busy[k] += min(end, edge) - b
            b = edge
    print("%8s %9s " % ("ms", "in flight") + " ".join("%8s" % k for k in kinds))
    for k in range(buckets):
        print("%8d %9.1f " % (k * step // 1000, busy[k] / step) + " ".join("%8d" % begun[k][kind] for kind in kinds))
    total = collections.Counter(r[0] for r in records)
    print("%8s %9.1f " % ("all", sum(busy) / (t1 - t0)) + " ".join("%8d" % total[k] for k in kinds))
    print("span %.3f s, %d requests, %d MB read" % ((t1 - t0) / 1e6, len(records), sum(r[3] for r in records) >> 20))


main()
