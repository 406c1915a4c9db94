#!/usr/bin/env bash
# CRC-63 against zlib's crc32 on the same buffers: the median throughput of
# each over the repetitions, and their ratio per buffer size (above 1.00
# means CRC-63 is faster). Run it on a quiet machine.
# Usage: bench/checksum_ratio.sh path/to/bench_checksums [repetitions]
set -euo pipefail
bench=${1:?path to bench_checksums (a Release build)}
repetitions=${2:-15}
"$bench" --benchmark_filter='BM_(ZlibCrc32|Crc63|Crc63Table)/' \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
medians = {}
for run in json.load(sys.stdin)["benchmarks"]:
    if run.get("aggregate_name") == "median":
        name, size = run["run_name"].split("/")
        medians[(name, int(size))] = run["bytes_per_second"] / 1e9
sizes = sorted({size for _, size in medians})
print("%10s %12s %12s %12s %8s %8s" % ("bytes", "zlib GB/s", "CRC-63 GB/s", "table GB/s", "ratio", "table"))
for size in sizes:
    zlib = medians[("BM_ZlibCrc32", size)]
    ours = medians[("BM_Crc63", size)]
    table = medians[("BM_Crc63Table", size)]
    print("%10d %12.2f %12.2f %12.2f %8.2f %8.2f" % (size, zlib, ours, table, ours / zlib, table / zlib))
'
