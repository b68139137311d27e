#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps the libraries in their layers: src/core/ (QtCore only) includes nothing
# from src/gui/ and no header of Qt Gui or Qt Widgets; src/render/ (drawing)
# includes nothing from src/gui/ and no header of Qt Widgets; and the command
# line tessaline-split, built on those two, never loads Qt Widgets.
#   bash scripts/check_layers.sh              the sources
#   bash scripts/check_layers.sh BUILD_DIR    the sources and the built program
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
failed=0

complain() {
    echo "check_layers.sh: $*" >&2
    failed=1
}

# Every #include line of the folder $1 (src/core unless given) as "file:line:header".
includes() {
    grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' \
        "${1:-src/core}" | sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2/'
}

while IFS= read -r hit; do
    complain "${hit%:*} includes \"${hit##*:}\" of src/gui; src/core must work without the window." \
        "Move what both need into src/core, or the code into src/gui."
done < <(includes | grep -E ':([^:]*/)?gui/[^:]*$' || true)

# The headers of Qt Gui and Qt Widgets, by class name (<QWidget>) and by file
# (<qwidget.h>, <QtWidgets/qwidget.h>), taken from the installed Qt.
qt_headers=""
if command -v qtpaths6 >/dev/null; then
    qt_headers="$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null || true)"
fi
[ -d "$qt_headers/QtCore" ] || qt_headers=/usr/include/x86_64-linux-gnu/qt6
if [ ! -d "$qt_headers/QtGui" ] || [ ! -d "$qt_headers/QtWidgets" ]; then
    complain "no Qt 6 headers found in $qt_headers; run scripts/setup.sh first"
    exit 2
fi
forbidden="$(mktemp)"
trap 'rm -f "$forbidden"' EXIT
core_names="$(ls "$qt_headers/QtCore")"
for module in QtGui QtWidgets; do
    echo "$module"
    ls "$qt_headers/$module" | grep -vxF -- "$core_names" | sed -E "p; s|^|$module/|"
done >"$forbidden"
while IFS= read -r hit; do
    complain "${hit%:*} includes <${hit##*:}> of Qt Gui or Qt Widgets;" \
        "src/core uses QtCore only, so that tessaline-split runs without a display." \
        "Put the code that needs it into src/gui."
done < <(includes | awk -F: 'NR == FNR { bad[$0] = 1; next } $NF in bad' "$forbidden" - || true)

# src/render draws with Qt Gui, for the window and the command line alike.
while IFS= read -r hit; do
    complain "${hit%:*} includes \"${hit##*:}\" of src/gui; src/render must work without the window."
done < <(includes src/render | grep -E ':([^:]*/)?gui/[^:]*$' || true)
ls "$qt_headers/QtWidgets" | grep -vxF -- "$core_names" | sed -E "p; s|^|QtWidgets/|" >"$forbidden"
echo QtWidgets >>"$forbidden"
while IFS= read -r hit; do
    complain "${hit%:*} includes <${hit##*:}> of Qt Widgets;" \
        "src/render draws with Qt Gui only, so that tessaline-split needs no widgets."
done < <(includes src/render | awk -F: 'NR == FNR { bad[$0] = 1; next } $NF in bad' "$forbidden" - || true)

if (($# > 0)); then
    program="$1/bin/tessaline-split"
    if [ ! -x "$program" ]; then
        complain "no built program at $program; build first (scripts/build.sh)"
        exit 2
    fi
    needed="$(readelf -d "$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')"
    if grep -E '^libQt6Widgets\.so' <<<"$needed" >/dev/null; then
        complain "$program links $(grep -E '^libQt6Widgets' <<<"$needed" | tr '\n' ' ')-" \
            "the command line must link tessaline_core, tessaline_render, QtCore and QtGui only." \
            "Look for a Widgets target in its target_link_libraries (src/app/CMakeLists.txt)" \
            "or in what tessaline_core and tessaline_render link."
    fi
fi
exit "$failed"
