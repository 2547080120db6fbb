#!/usr/bin/python3
"""Tables of a comparison study log (compare_study.sh's output) for README.

   perf/compare/compare_table.py study.log

Per case, entry and sub-benchmark: the range of the ratio over the runs (lowest .. highest) and
its width (highest - lowest, in percentage points), for the long repeats and for each estimator
of the short repeats, the median half-width of its 95 % interval and the verdicts of the
default estimator (paired-median).
"""
import collections
import sys


def parse(path):
    long_ratios = collections.defaultdict(list)   # (case, entry, sub) -> ratios
    short = collections.defaultdict(list)         # (case, entry, sub, estimator) -> rows
    loads = collections.defaultdict(list)
    for line in open(path):
        f = line.split()
        if not f or f[0] != "case":
            continue
        case, load = f[1], float(f[5])
        rest = f[6:]
        if rest[0] == "budget":
            rest = rest[2:]
        loads[case].append(load)
        if rest[0] == "long":
            long_ratios[(case, rest[1], rest[2])].append(float(rest[3]))
        elif rest[0] == "short":
            entry, sub, estimator = rest[1], rest[2], rest[3]
            ratio, low, high = map(float, rest[4:7])
            short[(case, entry, sub, estimator)].append((ratio, low, high, rest[7]))
    return long_ratios, short, loads


def width(values):
    return (max(values) - min(values)) * 100


def main():
    long_ratios, short, loads = parse(sys.argv[1])
    cases = sorted({k[0] for k in short}, key=list(dict.fromkeys(k[0] for k in short)).index)
    for case in cases:
        load = loads[case]
        print(f"\n### {case}  (runs: {len(short[next(k for k in short if k[0] == case)])}, "
              f"1-minute load {min(load):.1f} .. {max(load):.1f})\n")
        estimators = list(dict.fromkeys(k[3] for k in short if k[0] == case))
        header = "| entry | sub | long: range (width) | " + " | ".join(
            f"{e}: range (width)" for e in estimators) + " | interval (median half-width) | verdicts |"
        print(header)
        print("|" + "---|" * (header.count("|") - 1))
        for (c, entry, sub, estimator), rows in short.items():
            if c != case or estimator != estimators[0]:
                continue
            cells = []
            lr = long_ratios.get((case, entry, sub))
            cells.append(f"{min(lr):.3f} .. {max(lr):.3f} ({width(lr):.1f} %)" if lr else "-")
            for e in estimators:
                r = [row[0] for row in short[(case, entry, sub, e)]]
                cells.append(f"{min(r):.3f} .. {max(r):.3f} ({width(r):.1f} %)")
            default_rows = short.get((case, entry, sub, DEFAULT), short[(c, entry, sub, e)])
            halves = sorted((row[2] - row[1]) * 50 for row in default_rows)
            cells.append(f"+-{halves[len(halves) // 2]:.2f} %")
            verdicts = collections.Counter(
                row[3] for row in default_rows)
            cells.append(", ".join(f"{v} {n}" for v, n in sorted(verdicts.items())))
            print(f"| {entry} | {sub} | " + " | ".join(cells) + " |")


DEFAULT = "paired-median"

if __name__ == "__main__":
    main()
