#!/usr/bin/python3
"""Plots rope cost and stretch against particle count, ours against Bullet's soft-body rope.

    build/release/bench/rope_bench --benchmark_format=json --benchmark_out=rope.json \\
        --benchmark_out_format=json --benchmark_repetitions=3
    bench/plot_rope.py rope.json bench/figures/rope.png

Reads the JSON of rope_bench (every repetition of each benchmark: the table gives the least
and the median time, the plot and the like-for-like column the median), writes a PNG with
two panels per scenario row (time per 0.02 s step, and the mean stretch) and prints the
bench/README.md table. Needs Debian's python3-matplotlib (tools/bootstrap installs it).

The like-for-like column compares one constraint pass with one: ours per substep (each a
direct solve along the rope) against Bullet per position iteration (20 per step) after
taking off the share of its step that goes to its node-tree upkeep, which it cannot switch
off (about 21 %, profiled at 480 particles).
"""
import json
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def load(path):
    """(side, scenario) -> {N: (median time, stretch, substeps, min time)}; times in ms."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        side, scenario, n = b["run_name"].split("/")[:3]
        runs.setdefault((side, scenario, int(n)), []).append(b)
    rows = {}
    for (side, scenario, n), bs in runs.items():
        times = [b["real_time"] for b in bs]
        rows.setdefault((side, scenario), {})[n] = (
            statistics.median(times), bs[-1].get("stretch", 0.0), bs[-1].get("substeps", 0.0), min(times))
    return rows


BULLET_PASSES = 20
BULLET_TREE_SHARE = 0.21


def table(rows):
    print("| scenario | N | ours ms/step, min / median | substeps | peer ms/step, min / median | "
          "ours / peer, min / median | like for like (per pass) | ours stretch | peer stretch |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for sc in ["hang", "drag", "collide"]:
        ours = rows.get(("BM_RopeStep", sc), {})
        peer = rows.get(("BM_BulletSoftRopeStep", sc), {})
        for n in sorted(set(ours) & set(peer)):
            o, p = ours[n], peer[n]
            per_pass = (o[0] / max(o[2], 1)) / (p[0] * (1 - BULLET_TREE_SHARE) / BULLET_PASSES)
            print(f"| {sc} | {n} | {o[3]:.3f} / {o[0]:.3f} | {o[2]:.1f} | {p[3]:.3f} / {p[0]:.3f} | "
                  f"{o[3] / p[3]:.2f} / {o[0] / p[0]:.2f} | {per_pass:.2f} | {o[1] * 100:.4f} % | "
                  f"{p[1] * 100:.1f} % |")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_rope.py RESULTS.json OUT.png")
    rows = load(sys.argv[1])
    table(rows)
    scenarios = ["hang", "drag", "collide"]
    sides = [("BM_RopeStep", "ours", "tab:blue"), ("BM_BulletSoftRopeStep", "Bullet soft rope", "tab:red")]
    fig, axes = plt.subplots(len(scenarios), 2, figsize=(10, 10), constrained_layout=True)
    for r, sc in enumerate(scenarios):
        for side, label, colour in sides:
            entry = rows.get((side, sc), {})
            ns = sorted(entry)
            if not ns:
                continue
            axes[r][0].plot(ns, [entry[n][0] for n in ns], "o-", color=colour, label=label)
            axes[r][1].plot(ns, [max(abs(entry[n][1]) * 100, 1e-6) for n in ns], "o-", color=colour, label=label)
        axes[r][0].set_title(f"{sc}: time per step")
        axes[r][0].set_ylabel("ms per 0.02 s step")
        axes[r][1].set_title(f"{sc}: mean stretch")
        axes[r][1].set_ylabel("% of rest length")
        axes[r][1].set_yscale("log")
        axes[r][1].axhline(1.0, color="grey", linestyle="--", linewidth=1)
        for c in range(2):
            axes[r][c].set_xscale("log", base=2)
            axes[r][c].set_xlabel("particles")
            axes[r][c].grid(True, which="both", alpha=0.3)
            axes[r][c].legend()
    fig.savefig(sys.argv[2], dpi=80)


if __name__ == "__main__":
    main()
