#!/usr/bin/env python3
"""The benchmarks' peer for the points export reader: picks each visible
player's name and first pool's current points out of an EQdkp Plus points
export with xml.etree.ElementTree, as the program's reader does, and prints
the median time in milliseconds of RUNS reads of the file's bytes (read from
disk once, before the timing) and the number of rows.

Usage: points_export_peer.py EXPORT.xml RUNS
"""
import statistics
import sys
import time
import xml.etree.ElementTree as ElementTree


def rows_of(data):
    root = ElementTree.fromstring(data)
    rows = []
    for player in root.iterfind("players/player"):
        if (player.findtext("hidden") or "").strip() == "1":
            continue
        name = player.findtext("name") or ""
        pool = player.find("points/multidkp_points")
        points = (pool.findtext("points_current") or "").strip() if pool is not None else ""
        if name and points:
            rows.append((name.encode("utf-8"), str(int(float(points)))))
    return rows


def main():
    path, runs = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as export:
        data = export.read()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        rows = rows_of(data)
        times.append(time.perf_counter() - start)
    print(f"{statistics.median(times) * 1000:.3f} {len(rows)}")


if __name__ == "__main__":
    main()
