#!/bin/sh
# The demonstration: a sample universe made on the spot under demo/, the
# empire installed into it, a few game days, and a look at the result.
set -e
bin=${1:-build/bin}
bin=$(cd "$bin" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf demo
mkdir -p demo
"$bin/twverse" make demo/tw --sectors 1000 --seed 2026
# The example settings, pointed at the sample universe, without sound.
sed -e 's/^PathToTW=.*/PathToTW=tw/' -e 's/^EnableSound=.*/EnableSound=N/' \
    -e 's/^ANSIInLog=.*/ANSIInLog=N/' "$here/docs/kaldorns.ini.example" > demo/KALDORNS.INI
# The universe was made with courses of at most 45 hops.
printf ' 45\r\n' > demo/MAXHOPS.DAT

echo "== kaldinst: planting the empire"
"$bin/kaldinst" --dir demo < /dev/null | tail -n 4
home=$(sed -n 1p demo/KALDORNS.DAT | tr -d '\r')
corp=$(sed -n 2p demo/KALDORNS.DAT | tr -d '\r')
echo "== home sector $home, corporation $corp"

day=$("$bin/twverse" dump demo/tw TWCFIG.DAT 0 | sed -n 's/^currentDay = //p')
for n in 1 2 3; do
  echo "== day $n (game day $day): kaldrset, then kaldorns"
  [ -x "$bin/kaldrset" ] && "$bin/kaldrset" --dir demo < /dev/null > /dev/null
  "$bin/kaldorns" --dir demo < /dev/null > demo/day$n.out
  grep -E 'warps to sector|attacks|destroy|Claim|Creating|Upgrading Planet' demo/day$n.out | head -n 12 || true
  echo "   ... $(wc -l < demo/day$n.out) status lines, the whole run in demo/day$n.out"
  day=$((day + 1))
  "$bin/twverse" set demo/tw TWCFIG.DAT 0 currentDay=$day
done

echo "== the home sector after three days"
"$bin/twverse" dump demo/tw TWSECT.DAT "$home" | grep -E 'regionName|warps|fighters|armids|limpets'
echo "== the run log is demo/KALDORNS.LOG"
