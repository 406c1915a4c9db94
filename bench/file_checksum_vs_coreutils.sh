#!/usr/bin/env bash
# "file.checksum" beside coreutils on the same 200 MiB file, in one run.
# Usage: bench/file_checksum_vs_coreutils.sh path/to/quindle [rounds]
# Target: SHA2 and MD5 within 1.3 times the wall time of sha256sum/md5sum.
set -euo pipefail
quindle=${1:?path to the quindle binary (a Release build)}
rounds=${2:-5}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
file=$folder/data.bin
head -c $((200 * 1048576)) /dev/urandom >"$file"
cat "$file" >/dev/null  # warm the page cache for both sides

best() {  # the best wall time in seconds of a command over the rounds
  local best=""
  for _ in $(seq "$rounds"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$best"
}

for pair in "SHA2 sha256sum" "MD5 md5sum"; do
  set -- $pair
  ours=$(best "$quindle" file.checksum -type "$1" -path "$file")
  theirs=$(best "$2" "$file")
  echo "$1: quindle ${ours}s, $2 ${theirs}s, ratio $(echo "$ours $theirs" | awk '{printf "%.2f", $1 / $2}')"
done
