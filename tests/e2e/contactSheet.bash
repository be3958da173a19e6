#!/usr/bin/env bash
# Writes contact-sheet.png beside the end-to-end screenshots: every
# e2e-*.png of the folder, small and labelled with its name, on one picture,
# so that a person sees at a glance what the scenarios saw.
# Usage: bash tests/e2e/contactSheet.bash [artefacts folder] (build/test/artefacts)
set -euo pipefail
folder=${1:-build/test/artefacts}
shopt -s nullglob
shots=("$folder"/e2e-*.png)
if ((${#shots[@]} == 0)); then
  echo "contactSheet: no screenshots in $folder"
  exit 0
fi
montage "${shots[@]}" -resize 384x216 -set label '%t' -pointsize 14 -geometry +6+6 -tile 6x \
  -background '#202020' -fill '#e0e0e0' "$folder/contact-sheet.png"
echo "contactSheet: ${#shots[@]} screenshots in $folder/contact-sheet.png"
