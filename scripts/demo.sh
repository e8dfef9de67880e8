#!/bin/sh
# The demonstration: a sample universe made on the spot under demo/, the
# empire installed into it, a week of game days with a look at the empire
# after each, a map of it, and the uninstall.
set -e
# The week is replayed exactly: the programs' draws and clock are fixed, so
# the output is the one the README shows.
export KALDORNS_SEED=2026
export KALDORNS_CLOCK="2026-12-22 03:00:00"
bin=${1:-build/bin}
bin=$(cd "$bin" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf demo
mkdir -p demo

echo "== a new universe"
"$bin/twverse" make demo/tw --sectors 1000 --seed 2026
mkdir demo/before
cp demo/tw/TWSECT.DAT demo/before/TWSECT.DAT
# The example settings, pointed at the sample universe, without sound.
sed -e 's/^PathToTW=.*/PathToTW=tw/' -e 's/^EnableSound=.*/EnableSound=N/' \
    -e 's/^ANSIInLog=.*/ANSIInLog=N/' "$here/docs/kaldorns.ini.example" > demo/KALDORNS.INI
# The universe was made with courses of at most 45 hops: the answer to the
# installer's one question, given in advance.
printf ' 45\r\n' > demo/MAXHOPS.DAT

echo "== kaldinst: planting the empire"
"$bin/kaldinst" --dir demo < /dev/null > demo/install.out
tail -n 3 demo/install.out
"$bin/twverse" empire --dir demo
home=$(sed -n 1p demo/KALDORNS.DAT | tr -d '\r ')

# The empire in a few lines: the sizes, and the last lines of the journal.
summary() {
  "$bin/twverse" empire --dir demo | grep -E '^(Territory|Neutral zone|Planets|Commanders) ' | tr -s ' ' | paste -sd ';' -
  "$bin/twverse" empire --dir demo | sed -n '/^  area/,$p' | sed -n '2,5p'
}

day=$("$bin/twverse" dump demo/tw config 0 | sed -n 's/^currentDay = //p')
for n in 1 2 3 4 5 6 7; do
  # The game's own maintenance starts the new day; then the turn reset and
  # the empire's day, as in the nightly batch.
  day=$((day + 1))
  # One night a day on the computer's calendar too (22 December is the
  # installation's): the history's dates, the game's days in the journal.
  export KALDORNS_CLOCK="2026-12-$((22 + n)) 03:00:00"
  "$bin/twverse" set demo/tw config 0 currentDay=$day
  "$bin/kaldrset" --dir demo < /dev/null > demo/reset$n.out
  code=0
  "$bin/kaldorns" --dir demo < /dev/null > demo/day$n.out || code=$?
  echo "== day $n (game day $day): kaldrset, kaldorns (exit $code, $(wc -l < demo/day$n.out) status lines in demo/day$n.out)"
  summary
done

echo "== the journal of the week, last entries"
"$bin/twverse" journal --dir demo --last 8

echo "== the map"
"$bin/twverse" map --dir demo --svg demo/empire.svg

echo "== the history of the week"
"$bin/twverse" history --dir demo

echo "== the report page"
"$bin/twverse" report --dir demo --html demo/report.html

echo "== kaldunin: taking the empire out again"
cp demo/KALDORNS.UI demo/converted.ui
"$bin/kaldunin" --dir demo < /dev/null > demo/uninstall.out
tail -n 2 demo/uninstall.out
region() { "$bin/twverse" dump "$1" TWSECT.DAT "$2" | sed -n 's/^regionName = //p'; }
restored=0 total=0
for s in $(cut -c1-4 demo/converted.ui | tr -d ' \r' | sort -un); do
  total=$((total + 1))
  [ "$(region demo/before "$s")" = "$(region demo/tw "$s")" ] && restored=$((restored + 1))
done
echo "== sector names: $restored of the $total converted sectors are as before the installation"
echo "   the home sector $home is $(region demo/tw "$home") again"
echo "== the run log is demo/KALDORNS.LOG, the map demo/empire.svg, the page demo/report.html"
