#!/usr/bin/env bash
# scripts/run without a display: exit 1 at once with the way to run it anyway,
# before any set-up or build (the build folder named here must stay unmade).
set -uo pipefail
radice="$(cd "$(dirname "$0")/../.." && pwd)"
vuota="$(mktemp -d)"
trap 'rm -rf "$vuota"' EXIT

uscita=0
testo="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  TAVOLEX_BUILD_DIR="$vuota/build" PATH="$PATH" \
  bash "$radice/scripts/run" 2>&1 </dev/null)" || uscita=$?
echo "$testo"

fallito=0
[ "$uscita" -eq 1 ] || { echo "FAILED: exit code $uscita, expected 1"; fallito=1; }
grep -q "no display" <<<"$testo" || { echo "FAILED: no word of the missing display"; fallito=1; }
grep -q "xvfb-run -a scripts/run" <<<"$testo" || { echo "FAILED: no way to run under Xvfb"; fallito=1; }
grep -q "QT_QPA_PLATFORM=offscreen scripts/run" <<<"$testo" || { echo "FAILED: no headless way"; fallito=1; }
[ ! -e "$vuota/build" ] || { echo "FAILED: it configured or built before checking"; fallito=1; }
exit "$fallito"
