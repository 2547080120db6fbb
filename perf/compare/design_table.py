#!/usr/bin/env python3
"""Tables of a design_study.sh log: per arm and entry the Bench ratio's range over the runs, the
median half-width of its 95 % interval and the wall time; the twins' quotient; and, for every two
arms, the share of (run of one, run of the other) pairs whose intervals overlap, per
sub-benchmark and Bench.

    perf/compare/design_table.py design.log
"""
import collections
import itertools
import statistics
import sys

rows = collections.defaultdict(dict)  # (arm, run) -> {(entry, sub): (ratio, low, high)}
times = collections.defaultdict(list)
looks = collections.defaultdict(list)
for line in open(sys.argv[1]):
    f = line.split()
    if not f:
        continue
    if f[0] == "row":
        rows[(f[1], int(f[2]))][(f[3], f[4])] = tuple(map(float, f[5:8]))
    elif f[0] == "time":
        times[f[1]].append(float(f[3]))
    elif f[0] == "looks":
        looks[f[1]].append(f[3])
    elif f[0] in ("start", "end"):
        print(line.strip())
arms = sorted({a for a, _ in rows}, key=["whole", "dealt", "rank"].index)
entries = sorted({e for r in rows.values() for e, s in r if e != "StrCopy_RTL_IA32"})
subs = ["Sub1", "Sub2", "Sub3", "Bench"]


def runs(arm):
    return [rows[k] for k in sorted(rows) if k[0] == arm]


print("\n| arm | entry | Bench: range over runs | Bench ± (median) | wall per run (median) | looks |")
print("|---|---|---|---|---|---|")
for arm in arms:
    for e in entries:
        b = [r[(e, "Bench")] for r in runs(arm) if (e, "Bench") in r]
        hw = statistics.median((h - l) / 2 / x * 100 for x, l, h in b)
        print(f"| {arm} | {e} | {min(x for x, _, _ in b):.4f}–{max(x for x, _, _ in b):.4f} | "
              f"±{hw:.2f} % | {statistics.median(times[arm]):.1f} s | "
              f"{'/'.join(sorted(set(looks[arm])))} |")

print("\n| arm | twins' Bench quotient (3_a / 2_a): range | runs within 1.5 % |")
print("|---|---|---|")
for arm in arms:
    q = [r[("StrCopy_RVM_IA32_3_a", "Bench")][0] / r[("StrCopy_RVM_IA32_2_a", "Bench")][0]
         for r in runs(arm)]
    print(f"| {arm} | {min(q):.4f}–{max(q):.4f} | {sum(abs(x - 1) <= 0.015 for x in q)}/{len(q)} |")

print("\n| arms | entry | Sub1 | Sub2 | Sub3 | Bench |")
print("|---|---|---|---|---|---|")
for a, c in itertools.combinations(arms, 2):
    for e in entries:
        cells = []
        for s in subs:
            n = hit = 0
            for ra, rc in itertools.product(runs(a), runs(c)):
                if (e, s) in ra and (e, s) in rc:
                    n += 1
                    hit += ra[(e, s)][1] <= rc[(e, s)][2] and rc[(e, s)][1] <= ra[(e, s)][2]
            cells.append(f"{100 * hit / max(n, 1):.0f} %")
        print(f"| {a} / {c} | {e} | " + " | ".join(cells) + " |")
