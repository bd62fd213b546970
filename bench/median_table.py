#!/usr/bin/env python3
"""Prints the table of bench/compare from hyperfine's JSON exports.

  median_table.py JSON_DIR [SUMMARY_FILE SHAPE] < rows

Each row on standard input is KEY, BASELINE KEY, peak memory in KiB and a label,
separated by tabs. The times of KEY are those of every JSON_DIR/KEY.*.json (one per
round); its median is shown with their range and its ratio to the median of BASELINE KEY.
With SUMMARY_FILE, each row's key, label and ratio are added to it after SHAPE, one line
each, tab-separated.
"""

import glob
import json
import statistics
import sys


def times_of(json_dir, key):
    return [time for name in sorted(glob.glob(f"{json_dir}/{key}.*.json"))
            for time in json.load(open(name))["results"][0]["times"]]


def main():
    json_dir = sys.argv[1]
    rows = [line.rstrip("\n").split("\t") for line in sys.stdin if line.strip()]
    times = {key: times_of(json_dir, key) for key, *_ in rows}
    median = {key: statistics.median(values) for key, values in times.items()}
    print(f"   {'command':<52} {'median s':>9} {'min-max s':>15} {'x cp -a':>8} {'peak MiB':>9}")
    summary = open(sys.argv[2], "a") if len(sys.argv) > 3 else None
    for key, baseline, kib, label in rows:
        spread = f"{min(times[key]):.3f}-{max(times[key]):.3f}"
        ratio = median[key] / median[baseline]
        print(f"   {label:<52} {median[key]:>9.3f} {spread:>15} {ratio:>8.2f} {int(kib) / 1024:>9.1f}")
        if summary:
            summary.write(f"{sys.argv[3]}\t{key}\t{label}\t{ratio:.2f}\t{int(kib) / 1024:.1f}\n")


if __name__ == "__main__":
    main()
