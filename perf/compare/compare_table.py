#!/usr/bin/python3
"""Tables of a comparison study log (compare_study.sh's output) for docs/comparison.md.

   perf/compare/compare_table.py study.log
   perf/compare/compare_table.py --side-by-side LABEL=A.log LABEL=B.log [CASE...]

Per case, entry and sub-benchmark: the range of the ratio over the runs (lowest .. highest) and
its width (highest - lowest, in percentage points), for the long repeats and for each estimator
of the short repeats, the median half-width of its 95 % interval and the verdicts of the
default estimator (paired-median). With --side-by-side, one table of two logs (two machine
states): per case, entry and sub-benchmark the width of the long repeats' ratio, the width of
the paired-median ratio, its median interval half-width and its verdicts, for each log.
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


def side_by_side(paths, wanted):
    names = [p.split("=", 1)[0] if "=" in p else p for p in paths]
    logs = [parse(p.split("=", 1)[-1]) for p in paths]
    keys = list(dict.fromkeys(k[:3] for log in logs for k in log[1] if k[3] == DEFAULT))
    if wanted:
        keys = [k for k in keys if k[0] in wanted]
    print("| case | entry | sub | " + " | ".join(
        f"{n}: long width | {n}: short width | {n}: interval | {n}: verdicts" for n in names) + " |")
    print("|" + "---|" * (3 + 4 * len(paths)))
    for key in keys:
        cells = []
        for long_ratios, short, _ in logs:
            lr = long_ratios.get(key)
            rows = short.get(key + (DEFAULT,))
            if not rows:
                cells += ["-"] * 4
                continue
            r = [row[0] for row in rows]
            halves = sorted((row[2] - row[1]) * 50 for row in rows)
            verdicts = collections.Counter(row[3] for row in rows)
            cells += [f"{width(lr):.1f}" if lr else "-", f"{width(r):.1f}",
                      f"+-{halves[len(halves) // 2]:.2f} %",
                      ", ".join(f"{v} {n}" for v, n in sorted(verdicts.items()))]
        print(f"| {key[0]} | {key[1]} | {key[2]} | " + " | ".join(cells) + " |")


def main():
    if sys.argv[1] == "--side-by-side":
        side_by_side(sys.argv[2:4], set(sys.argv[4:]))
        return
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
