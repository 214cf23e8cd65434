#!/usr/bin/env bash
# Rebuilds the artwork generator in build-artwork/ and rewrites the bitmaps and the display font in resources/.
# Needs libfreetype-dev and fonts-liberation2 (Liberation Sans 2, SIL Open Font License).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fonts="${TWX9_FONT_DIR:-/usr/share/fonts/truetype/liberation2}"
if [ ! -f "$fonts/LiberationSans-Regular.ttf" ]; then
  echo "regenerate.sh: Liberation fonts not found in $fonts (install fonts-liberation2 or set TWX9_FONT_DIR)" >&2
  exit 1
fi
cmake -S "$root/tools/artwork" -B "$root/build-artwork" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build-artwork" -j2
"$root/build-artwork/twx9-artwork" --fonts "$fonts" --out "$root/resources"
echo "resources/ regenerated"
