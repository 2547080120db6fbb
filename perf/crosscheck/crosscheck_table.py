"""The cross-check table from a folder of raw results (see crosscheck.sh)."""
import glob
import json
import math
import os
import statistics
import sys

NOOFRUNS = 75000
CALLS = {1: NOOFRUNS * 30 * 2, 2: NOOFRUNS * 70 * 2, 3: NOOFRUNS * 20}
SCALE = {1: 2500, 2: 530, 3: 6000}
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
OFF_LIMIT = 0.05


def google_benchmark(folder):
    """(entry name, sub) -> (smallest ns per call over all rounds, cv of the repeats of that
    round, rounds); and the context block of the first file."""
    cells, context = {}, None
    for path in sorted(glob.glob(os.path.join(folder, "gbench_*.json"))):
        with open(path) as f:
            data = json.load(f)
        context = context or data["context"]
        aggregates = {}
        for b in data["benchmarks"]:
            if b.get("error_occurred"):
                continue
            name, sub = b["run_name"].split("/")[:2]
            aggregates.setdefault((name, int(sub[-1])), {})[b["aggregate_name"]] = b
        for key, agg in aggregates.items():
            fastest = agg["min"]["real_time"] * TO_NS[agg["min"]["time_unit"]] / CALLS[key[1]]
            best, cv, rounds = cells.get(key, (math.inf, 0.0, 0))
            if fastest < best:
                best, cv = fastest, agg["cv"]["real_time"]
            cells[key] = (best, cv, rounds + 1)
    return cells, context


def main(folder):
    gb, context = google_benchmark(folder)
    best = {}  # (entry, name, sub) -> smallest score over the rounds, None once one failed
    with open(os.path.join(folder, "scores.tsv")) as f:
        for line in f:
            entry, name, *scores = line.rstrip("\n").split("\t")
            for sub, score in enumerate(scores, 1):
                key = (int(entry), name, sub)
                if score == "Failed" or best.get(key, 0) is None:
                    best[key] = None
                else:
                    best[key] = min(int(score), best.get(key, int(score)))
    rows = []
    for (entry, name, sub), score in best.items():
        if score is None or (name, sub) not in gb:
            print(f"skipped: {entry} {name} sub-benchmark {sub} (failed)")
            continue
        meridian = score / SCALE[sub] / CALLS[sub] * 1e9
        google, cv, rounds = gb[(name, sub)]
        rows.append((entry, name, sub, score, meridian, google, cv))
    if context:
        print(f"Google Benchmark context: {context['num_cpus']} CPUs at "
              f"{context['mhz_per_cpu']} MHz, load {context.get('load_avg')}, "
              f"library {context.get('library_build_type')} build")
    print(f"{'entry':>5} {'name':<22} {'sub':>3} {'score':>6} {'Meridian ns':>11} "
          f"{'GBench ns':>10} {'ratio':>6} {'GB cv':>6}")
    rounds = max(r[2] for r in gb.values()) if gb else 0
    for entry, name, sub, score, meridian, google, cv in rows:
        ratio = meridian / google
        mark = "  *" if abs(math.log(ratio)) > math.log1p(OFF_LIMIT) else ""
        print(f"{entry:>5} {name:<22} {sub:>3} {score:>6} {meridian:>11.3f} {google:>10.3f} "
              f"{ratio:>6.3f} {100 * cv:>5.1f}%{mark}")
    if not rows:
        print("no cells")
        return
    ratios = [r[4] / r[5] for r in rows]
    worst = max(rows, key=lambda r: abs(math.log(r[4] / r[5])))
    off = sum(1 for r in ratios if abs(math.log(r)) > math.log1p(OFF_LIMIT))
    print(f"cells: {len(rows)} ({len(rows) // 3} entries x 3), best of {rounds} rounds each")
    for sub in (1, 2, 3):
        print(f"  median ratio sub-benchmark {sub}: "
              f"{statistics.median(r[4] / r[5] for r in rows if r[2] == sub):.3f}")
    print(f"median ratio Meridian / Google Benchmark: {statistics.median(ratios):.3f}")
    print(f"worst ratio: {worst[4] / worst[5]:.3f} ({worst[1]}, sub-benchmark {worst[2]})")
    print(f"cells more than 5% apart (marked *): {off}")


if __name__ == "__main__":
    main(sys.argv[1])
