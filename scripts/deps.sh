#!/bin/sh
# Installs what the build and the tests need on a Debian machine, or names
# the packages when it cannot install them.
set -e
packages="cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux groff-base libxml2-utils"
missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
elif command -v sudo >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1; then
  echo "Installing:$missing"
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "Missing packages:$missing" >&2
  echo "Install them with: apt-get install$missing" >&2
  exit 1
fi
