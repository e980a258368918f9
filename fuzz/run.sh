#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, address and undefined-behaviour sanitizers) into
# build-fuzz/ and runs each for SECONDS (default 60) with the seeds of fuzz/corpus/<harness>/
# and the shipped data files the harness parses.
#   fuzz/run.sh [SECONDS] [harness ...]      e.g. fuzz/run.sh 300 xml_fuzz rules_fuzz
#   nice -n 10 fuzz/run.sh 300               every harness for five minutes, at low priority
# New inputs go to build-fuzz/corpus/<harness>/, findings to build-fuzz/artifacts/; the
# figures of each run are in build-fuzz/<harness>.log and summed up after each harness: executions,
# coverage and the CPU seconds the run got (less than SECONDS on a busy machine or under nice).
set -euo pipefail
cd "$(dirname "$0")/.."
TIME=${1:-60}
[ $# -gt 0 ] && shift
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
ALL=$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
HARNESSES=${*:-$ALL}

# Builds share the machine: one at a time, through the same lock as scripts/build.sh.
# FUZZ_NO_BUILD=1 runs the harnesses as last built, without waiting for the lock.
[ -n "${FUZZ_NO_BUILD:-}" ] || (
  flock 9
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    CXX=clang++ cmake -S fuzz -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  fi
  # shellcheck disable=SC2086
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target $HARNESSES
) 9>/tmp/sumaris-build.lock

mkdir -p "$BUILD_DIR/artifacts"
# Print scripts measure text, which needs the GUI platform; fontconfig keeps its caches for the
# life of the process, which the leak checker would report as ours.
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
status=0
# The shipped data files of a parser are seeds too, read where they stand (fuzz/Seeds.cmake names
# folders of the data folder).
DATA=$(python3 scripts/datafolder.py)
shipped_seeds() {
  local folder
  for folder in $(sed -n "s/^set(FUZZ_SHIPPED_SEEDS_$1 \(.*\))\$/\1/p" fuzz/Seeds.cmake); do
    echo "$DATA/$folder"
  done
}
for h in $HARNESSES; do
  mkdir -p "$BUILD_DIR/corpus/$h" "fuzz/corpus/$h"
  # shellcheck disable=SC2046
  echo "== $h: ${TIME}s"
  if ! /usr/bin/time -o "$BUILD_DIR/$h.time" -f '%U %S' \
      "$BUILD_DIR/$h" -max_total_time="$TIME" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$BUILD_DIR/artifacts/$h-" \
      "$BUILD_DIR/corpus/$h" "fuzz/corpus/$h" $(shipped_seeds "$h") >"$BUILD_DIR/$h.log" 2>&1; then
    echo "   FINDING: see $BUILD_DIR/$h.log and $BUILD_DIR/artifacts/"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD_DIR/$h.log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$BUILD_DIR/$h.log" | tail -1 || true)
  cpu=$(awk '/^[0-9.]+ [0-9.]+$/ { printf "%.0f", $1 + $2 }' "$BUILD_DIR/$h.time" 2>/dev/null || true)
  echo "   executions: ${runs:-?}  ${cov:-}  cpu: ${cpu:-?} s"
done
exit $status
