#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# starts the test peers on loopback, runs all tests under CTest and stops
# the peers again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Let clones in other folders share compiled objects through ccache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
"$root/scripts/bootstrap" --test

build="$root/build/test"
jobs="$(nproc)"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUINDLE_SANITIZE=ON \
        -DQUINDLE_BENCH=OFF
fi
cmake --build "$build" -j "$jobs"

# run-tests fails a run whose cases leave files behind; first make sure
# that check still fails one (a second, no build).
"$root/scripts/check-run-tests"

peers="$root/scripts/test-peers"
if [[ -x "$peers" ]]; then
  "$peers" start "$build/peers"
  trap '"$peers" stop "$build/peers"' EXIT
  # shellcheck disable=SC1091
  source "$build/peers/environment"
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$root/scripts/run-tests" "$build" --output-on-failure
