#!/usr/bin/env python3
"""Side-by-side SMF benchmarks: korrinmusic-cli against timidity and midi2abc.

  bench/compare_smf.py [--build DIR] [--work DIR] [--runs N]

Needs a Release build (make build, or cmake with -DCMAKE_BUILD_TYPE=Release) and the Debian
packages timidity and abcmidi, which are only for this comparison (installed here when
missing and running as root; otherwise: sudo apt-get install timidity abcmidi).

Measures, medians of N whole-process runs taken in turn:
  reading  korrinmusic-cli info multi16.mid   vs  timidity -Ol -o /dev/null multi16.mid
  import   korrinmusic-cli import single.mid  vs  midi2abc -f single.mid -o /dev/null
  memory   peak RSS of info on the large file minus on the 1 % file, less the file bytes,
           per event
and in-process (Google Benchmark, bench_smf): reading MB/s and conversion events/s, on the
large files and on the 1 % files (equal rates mean linear time).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def ensure_tools():
    missing = [pkg for tool, pkg in (("timidity", "timidity"), ("midi2abc", "abcmidi"))
               if shutil.which(tool) is None]
    if not missing:
        return
    if os.geteuid() != 0:
        sys.exit(f"missing {' '.join(missing)}: sudo apt-get install {' '.join(missing)}")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", *missing],
                   check=True, env=env)


def timidity_command(work, path):
    """timidity -Ol -o /dev/null FILE; with an empty configuration when the system one is
    broken (list mode needs no instruments)."""
    command = ["timidity", "-Ol", "-o", "/dev/null", path]
    if subprocess.run(command, capture_output=True).returncode == 0:
        return command
    config = os.path.join(work, "empty-timidity.cfg")
    open(config, "w").close()
    return ["timidity", "-c", config] + command[1:]


def run_once(command):
    """Wall seconds and peak RSS in KiB of one whole-process run (stdout discarded)."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss, process.returncode


def compare(runs, named_commands):
    """Runs the commands in turn `runs` times; median seconds and RSS for each."""
    samples = {name: [] for name, _ in named_commands}
    for _ in range(runs):
        for name, command in named_commands:
            samples[name].append(run_once(command))
    result = {}
    for name, values in samples.items():
        result[name] = (statistics.median(v[0] for v in values),
                        statistics.median(v[1] for v in values),
                        {v[2] for v in values})
    return result


def event_count(cli, path):
    info = json.loads(subprocess.run([cli, "info", "--json", path], check=True,
                                     capture_output=True).stdout)
    return sum(track["events"] for track in info["tracks"])


def google_benchmark(bench, directory, runs):
    output = subprocess.run(
        [bench, f"--benchmark_repetitions={runs}", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"],
        check=True, capture_output=True, env=dict(os.environ, KORRIN_SMF_BENCH_DIR=directory))
    medians = {}
    for entry in json.loads(output.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry
    return medians


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", default="/tmp/korrin-smf-bench")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    cli = os.path.join(args.build, "src/cli/korrinmusic-cli")
    bench = os.path.join(args.build, "bench/bench_smf")
    ensure_tools()

    small = os.path.join(args.work, "small")
    generator = os.path.join(HERE, "make_smf_bench_files.py")
    if not os.path.exists(os.path.join(args.work, "single.mid")):
        subprocess.run([sys.executable, generator, args.work], check=True)
    if not os.path.exists(os.path.join(small, "single.mid")):
        subprocess.run([sys.executable, generator, small, "--scale", "0.01"], check=True)
    multi = os.path.join(args.work, "multi16.mid")
    single = os.path.join(args.work, "single.mid")
    multi_small = os.path.join(small, "multi16.mid")

    print(f"{'command':<44} {'median s':>9} {'peak RSS MiB':>13}")
    reading = compare(args.runs, [("korrinmusic-cli info multi16.mid", [cli, "info", multi]),
                                  ("timidity -Ol multi16.mid", timidity_command(args.work, multi)),
                                  ("korrinmusic-cli info multi16.mid (1 %)",
                                   [cli, "info", multi_small])])
    importing = compare(args.runs, [("korrinmusic-cli import single.mid", [cli, "import", single]),
                                    ("midi2abc -f single.mid", ["midi2abc", "-f", single, "-o",
                                                                os.devnull])])
    for name, (seconds, rss, codes) in {**reading, **importing}.items():
        print(f"{name:<44} {seconds:>9.3f} {rss / 1024:>13.1f}   exit {sorted(codes)}")

    read_ratio = reading["korrinmusic-cli info multi16.mid"][0] / reading["timidity -Ol multi16.mid"][0]
    import_ratio = (importing["korrinmusic-cli import single.mid"][0] /
                    importing["midi2abc -f single.mid"][0])
    events_big, events_small = event_count(cli, multi), event_count(cli, multi_small)
    rss_growth = (reading["korrinmusic-cli info multi16.mid"][1] -
                  reading["korrinmusic-cli info multi16.mid (1 %)"][1]) * 1024
    file_growth = os.path.getsize(multi) - os.path.getsize(multi_small)
    per_event = (rss_growth - file_growth) / (events_big - events_small)

    full = google_benchmark(bench, args.work, args.runs)
    tiny = google_benchmark(bench, small, args.runs)
    read_mb = full["BM_ReadSmf/multi16"]["bytes_per_second"] / 1e6
    convert = full["BM_ConvertTrack/single"]["items_per_second"] / 1e6
    convert_small = tiny["BM_ConvertTrack/single"]["items_per_second"] / 1e6

    print()
    checks = [
        (f"reading: info / timidity = {read_ratio:.3f}", read_ratio <= 0.7, "<= 0.7"),
        (f"reading in-process: {read_mb:.0f} MB/s", read_mb >= 100, ">= 100"),
        (f"memory: {per_event:.1f} bytes per event beyond the file "
         f"({rss_growth / (events_big - events_small):.1f} with it)", per_event <= 40, "<= 40"),
        (f"import: import / midi2abc = {import_ratio:.3f}", import_ratio <= 0.3, "<= 0.3"),
        (f"conversion in-process: {convert:.1f} M events/s", convert >= 20, ">= 20"),
        (f"conversion on the 1 % file: {convert_small:.1f} M events/s "
         f"(ratio {convert_small / convert:.2f})", 0.5 <= convert_small / convert <= 2.0,
         "linear"),
    ]
    for text, ok, target in checks:
        print(f"{'ok  ' if ok else 'MISS'} {text}  (target {target})")
    return 0 if all(ok for _, ok, _ in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
