#!/usr/bin/env bash
# Runs a Windows program under wine the way the Windows build's tests do: a
# private prefix (build/windows/wineprefix unless WINEPREFIX says otherwise),
# Wine's own messages off, and no offer to install Mono or Gecko. The first run
# creates the prefix (about 20 s). Usage: tools/wine-run.sh program.exe [args...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$repo/build/windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
mkdir -p "$WINEPREFIX"
exec wine "$@"
