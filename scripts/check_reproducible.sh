#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages twice, in two folders of different names and
# depths, and fails unless every package comes out with the same bytes.
#   bash scripts/check_reproducible.sh [WORK_DIR]
# WORK_DIR (default build-reproducible/) holds both builds. The tests are left
# out of both builds (nocheck): they do not change what is packaged.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(realpath -m "${1:-$root/build-reproducible}")"
export DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)"

rm -rf "$work"
first="$work/a"
second="$work/second/build/folder"
for build in "$first" "$second"; do
    started=$SECONDS
    bash "$root/scripts/package.sh" "$build/work" "$build/out" >/dev/null
    echo "built in $build in $((SECONDS - started)) s"
done

status=0
for deb in "$first"/out/*.deb; do
    name="$(basename "$deb")"
    read -r sum _ < <(sha256sum "$deb")
    if [ ! -f "$second/out/$name" ]; then
        echo "$name: missing from the second build"
        status=1
        continue
    fi
    read -r other _ < <(sha256sum "$second/out/$name")
    if [ "$sum" = "$other" ]; then
        echo "$sum  $name  (the same in both builds)"
        continue
    fi
    status=1
    echo "$name differs: $sum against $other"
    # Which files inside differ, to start looking.
    mkdir -p "$work/diff/$name/a" "$work/diff/$name/b"
    dpkg-deb -R "$deb" "$work/diff/$name/a"
    dpkg-deb -R "$second/out/$name" "$work/diff/$name/b"
    diff -rq "$work/diff/$name/a" "$work/diff/$name/b" || true
done
exit "$status"
