#!/bin/sh
# The compiler launcher with precompiled headers: removes a .gch about to be
# rebuilt, then runs the command (ccache and the compiler). A .gch is built
# from its own header, so an old one left beside it reads to ccache as an
# input: the rebuild would miss the cache, and the new file's different bytes
# would make every file of the target miss too, here and in a clone.
prima=
for argomento in "$@"; do
  if [ "$prima" = "-o" ]; then
    case "$argomento" in *.gch) rm -f -- "$argomento" ;; esac
  fi
  prima=$argomento
done
exec "$@"
