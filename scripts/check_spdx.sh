#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source, script, CMake or text data file of the project lacks the
# line "SPDX-License-Identifier: GPL-3.0-or-later" among its first three lines,
# and names the files. Tracked files and new files not yet added both count;
# binary data (audio, pictures, pointers), the licence itself, Markdown, the
# tools' dot-files and the Debian packaging in debian/ (most of whose formats
# have no comments; debian/copyright states every file's licence) are left out.
# The AppStream metadata is under CC0-1.0 and says so on that line instead.
#   bash scripts/check_spdx.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard)
missing=()
for file in "${files[@]}"; do
    case "$file" in
    .* | */.* | COPYING | *.md | debian/* | *.flac | *.png | *.ico | *.CUR | *.wav | fuzz/findings/*) continue ;;
    esac
    [ -f "$file" ] || continue
    licence=GPL-3.0-or-later
    case "$file" in *.metainfo.xml) licence=CC0-1.0 ;; esac
    if ! head -n 3 -- "$file" | grep -q "SPDX-License-Identifier: $licence"; then
        missing+=("$file")
    fi
done
if ((${#missing[@]})); then
    {
        echo "check_spdx.sh: these files lack the licence line near their top:"
        printf '    %s\n' "${missing[@]}"
        echo "Add, as the first line (after a shebang or an XML declaration, in the file's"
        echo "comment syntax):  SPDX-License-Identifier: GPL-3.0-or-later"
    } >&2
    exit 1
fi
