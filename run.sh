#!/usr/bin/env bash
# Builds the program (release) when needed and runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Let clones in other folders share compiled objects through ccache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
"$root/scripts/bootstrap" >&2
build="$root/build/release"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUINDLE_TESTS=OFF >&2
fi
cmake --build "$build" --target quindle >&2
exec "$build/app/quindle" "$@"
