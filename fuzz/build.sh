#!/usr/bin/env bash
# Builds the ledger fuzzer with clang, libFuzzer and AddressSanitizer into build/fuzz/.
# Run: build/fuzz/ledger_fuzz -max_total_time=300 build/fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
mkdir -p "$out/corpus"
sources=(src/util/*.cpp src/forms/expr/*.cpp src/import/ImportEngine.cpp src/import/LedgerRecords.cpp
         src/import/LedgerImporters.cpp src/import/Pit5.cpp src/import/LedgerFiles.cpp
         src/import/ImportInteraction.cpp)
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc $(pkg-config --cflags Qt6Core) fuzz/ledger_fuzz.cpp "${sources[@]}" \
  $(pkg-config --libs Qt6Core) -o "$out/ledger_fuzz"
echo "$out/ledger_fuzz"
