#!/usr/bin/env bash
# Builds the print-script fuzzer with clang (libFuzzer + AddressSanitizer) and runs it briefly.
# usage: tests/print/fuzz/run.sh [seconds]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
OUT=${OUT:-/tmp/sumaris-script-fuzz}
mkdir -p "$OUT/corpus"
cp "$ROOT"/tests/print/fuzz/corpus/* "$OUT/corpus/" 2>/dev/null || true
SRC=(tests/print/fuzz/script_fuzz.cpp src/print/ScriptPrinter.cpp src/print/MathParser.cpp
     src/print/PrintObject.cpp src/util/*.cpp)
cd "$ROOT"
[ -x "$OUT/script_fuzz" ] && [ -z "${REBUILD:-}" ] || \
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -fPIC -Isrc \
  $(pkg-config --cflags Qt6Gui Qt6Core) "${SRC[@]}" $(pkg-config --libs Qt6Gui Qt6Core) \
  -o "$OUT/script_fuzz"
# Fontconfig keeps its caches for the life of the process: not our leaks.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$OUT/script_fuzz" -max_total_time="${1:-60}" -max_len=2048 -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$OUT/" "$OUT/corpus"
