#!/bin/sh
# The demonstration: a sample universe made on the spot under demo/, the
# settings pointing at it, and a daily run of the engine there.
set -e
bin=${1:-build/bin}
bin=$(cd "$bin" && pwd)
rm -rf demo
mkdir -p demo
"$bin/twverse" make demo/tw --sectors 1000 --seed 2026
cat > demo/KALDORNS.INI <<'INI'

[GLOBAL]
PathToTW=tw
EmpirePassword=
[MISCELLANEOUS]
DaysToRun=1234567
DaysToRestock=1234567
TurnsPerDay=250
EnablePathCalculations=Y
[LOGGING]
EnableLogging=Y
ANSIInLog=N
INI
# Until the installer has planted an empire, the state file is written here.
printf '500\r\n1\r\n' > demo/KALDORNS.DAT
echo "== kaldorns --dir demo"
"$bin/kaldorns" --dir demo < /dev/null
echo "== exit code $?; the run log is demo/KALDORNS.LOG"
