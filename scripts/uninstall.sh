#!/bin/sh
# The record of `make install` and the `make uninstall` that reads it.
#
#   uninstall.sh --record BUILD DESTDIR   after cmake --install: adds the
#       files of BUILD/install_manifest.txt to BUILD/installed-files, each
#       line "DESTDIR<TAB>path" (DESTDIR made absolute, empty for none)
#   uninstall.sh BUILD DESTDIR            removes the files recorded for
#       that DESTDIR and says which; files recorded for another DESTDIR,
#       and everything else, stay where they are
set -e
mode=remove
if [ "$1" = --record ]; then
  mode=record
  shift
fi
build=$1
destdir=$2
record="$build/installed-files"
tab=$(printf '\t')

# The staging root as an absolute path, as cmake --install resolved it.
if [ -n "$destdir" ]; then
  case $destdir in
    /*) ;;
    *) destdir="$(pwd)/$destdir" ;;
  esac
  destdir=$(printf '%s' "$destdir" | sed -e 's#//*#/#g' -e 's#/$##')
fi

if [ $mode = record ]; then
  manifest="$build/install_manifest.txt"
  [ -f "$manifest" ] || { echo "make install: no $manifest to record" >&2; exit 1; }
  {
    [ -f "$record" ] && cat "$record"
    sed -e '/^$/d' -e "s#^#$destdir$tab#" "$manifest"
  } | sort -u > "$record.new"
  mv "$record.new" "$record"
  exit 0
fi

mine() { awk -F "$tab" -v d="$destdir" '$1 == d { sub(/^[^\t]*\t/, ""); print }' "$record"; }
if [ ! -f "$record" ] || [ -z "$(mine)" ]; then
  echo "make uninstall: nothing installed from $build${destdir:+ under DESTDIR=$destdir}; nothing removed"
  if [ -f "$record" ]; then
    cut -f1 "$record" | sort -u | while read -r other; do
      echo "  (make install put files under DESTDIR=${other:-<none>})"
    done
  fi
  exit 0
fi

removed=0
dirs=""
mine > "$record.mine"
while IFS= read -r path; do
  case $path in
    /*) ;;
    *) echo "make uninstall: skipping $path: not an absolute path" >&2; continue ;;
  esac
  case $path in
    *'/../'* | *'/..') echo "make uninstall: skipping $path: it leaves its directory" >&2; continue ;;
  esac
  target="$destdir$path"
  if [ -f "$target" ] || [ -L "$target" ]; then
    rm -f "$target"
    echo "removed $target"
    removed=$((removed + 1))
  fi
  dirs="$dirs
$(dirname "$target")"
done < "$record.mine"
rm -f "$record.mine"

# Directories left empty: the package's own (named kaldorns), and under a
# staging root every one up to the root itself.
printf '%s\n' "$dirs" | sed '/^$/d' | sort -ru | while IFS= read -r dir; do
  while [ -n "$dir" ] && [ "$dir" != / ]; do
    if [ -n "$destdir" ]; then
      [ "$dir" = "$destdir" ] && break
    else
      [ "$(basename "$dir")" = kaldorns ] || break
    fi
    rmdir "$dir" 2>/dev/null || break
    echo "removed directory $dir"
    dir=$(dirname "$dir")
  done
done

awk -F "$tab" -v d="$destdir" '$1 != d' "$record" > "$record.new"
if [ -s "$record.new" ]; then mv "$record.new" "$record"; else rm -f "$record.new" "$record"; fi
echo "make uninstall: $removed files removed${destdir:+ under $destdir}"
