#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and exits with the
# command's own code. The server picks a free display number itself
# (-displayfd), so parallel runs never share one, and nothing of the wrapper's
# clean-up can replace the command's code (xvfb-run answers its own code when
# it fails to remove its temporary folder).
set -u
if [ "$#" -eq 0 ]; then
  echo "usage: $0 command [arguments]" >&2
  exit 2
fi

cartella="$(mktemp -d)" || exit 2
server=""
fine() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$cartella"
}
trap fine EXIT
trap 'exit 143' TERM INT HUP

# The server writes its display number to the pipe once it accepts clients.
mkfifo "$cartella/numero" || exit 2
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$cartella/numero" \
  >"$cartella/server.log" 2>&1 &
server=$!
numero=""
read -r -t 60 numero <"$cartella/numero"
if ! [[ "$numero" =~ ^[0-9]+$ ]]; then
  echo "the virtual display did not start:" >&2
  cat "$cartella/server.log" >&2
  exit 2
fi

DISPLAY=":$numero" "$@"
codice=$?
exit "$codice"
