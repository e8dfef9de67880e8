#!/bin/sh
# Runs every libFuzzer target of a fuzz build at once, each for SECONDS.
# New inputs go to BUILD/fuzz-work/<name> (the corpora in fuzz/corpus are
# only read); crashes to BUILD/fuzz-findings/<name>. Prints each target's
# executions and their rate, and fails when a target found something.
#   sh fuzz/run.sh BUILD SECONDS
set -u
build=$1
seconds=$2
src=$(cd "$(dirname "$0")" && pwd)
status=0
pids=""
for exe in "$build"/bin/fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  case $name in replay_*) continue ;; esac
  mkdir -p "$build/fuzz-work/$name" "$build/fuzz-findings/$name"
  corpus=""
  [ -d "$src/corpus/$name" ] && corpus="$src/corpus/$name"
  ( "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-findings/$name/" "$build/fuzz-work/$name" $corpus \
      > "$build/fuzz-$name.log" 2>&1
    echo $? > "$build/fuzz-$name.rc" ) &
  pids="$pids $!"
done
[ -n "$pids" ] || { echo "no fuzz targets in $build/bin" >&2; exit 1; }
for p in $pids; do wait "$p"; done
for log in "$build"/fuzz-*.log; do
  name=${log##*/fuzz-}; name=${name%.log}
  rc=$(cat "$build/fuzz-$name.rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$rc" = 0 ]; then
    echo "fuzz $name: ${runs:-?} executions, ${rate:-?}/s, no finding"
  else
    echo "fuzz $name: FINDING (exit $rc), see $log and $build/fuzz-findings/$name/"
    status=1
  fi
done
exit $status
