#!/bin/sh
# Starts the app, then a second instance beside it: the second must ask the first to show its window
# and exit quietly with 0, leaving every file in the application folder as it was. A second instance
# that cannot reach the first (its socket is elsewhere) says the app is already running and exits 3.
set -eu
app=$1
folder="$XDG_DATA_HOME/Tallowmere"

QT_LOGGING_RULES='com.tallowmere.app.app.info=true' "$app" 2>"$XDG_RUNTIME_DIR/first.err" &
first=$!
trap 'kill "$first" 2>/dev/null || true; wait "$first" 2>/dev/null || true' EXIT

attempts=0
until [ -f "$folder/Tallowmere.lock" ]; do
  attempts=$((attempts + 1))
  if [ "$attempts" -gt 300 ]; then
    echo "the first instance never took the lock" >&2
    exit 1
  fi
  sleep 0.1
done

# The first instance starts up as its window shows and writes the storage history then; wait for
# that, and for the folder to stay unchanged for two seconds.
attempts=0
until [ -f "$folder/storage-history.json" ]; do
  attempts=$((attempts + 1))
  if [ "$attempts" -gt 300 ]; then
    echo "the first instance never recorded the storage" >&2
    exit 1
  fi
  sleep 0.1
done
before=$(ls -la --time-style=full-iso "$folder")
stable=0
while [ "$stable" -lt 4 ]; do
  sleep 0.5
  now=$(ls -la --time-style=full-iso "$folder")
  if [ "$now" = "$before" ]; then
    stable=$((stable + 1))
  else
    stable=0
    before=$now
  fi
done

status=0
TALLOWMERE_SMOKE_TEST=1 "$app" 2>"$XDG_RUNTIME_DIR/second.err" || status=$?
after=$(ls -la --time-style=full-iso "$folder")

if [ "$status" -ne 0 ]; then
  echo "the second instance exited with $status, expected 0" >&2
  cat "$XDG_RUNTIME_DIR/second.err" >&2
  exit 1
fi
if [ -s "$XDG_RUNTIME_DIR/second.err" ]; then
  echo "the second instance printed:" >&2
  cat "$XDG_RUNTIME_DIR/second.err" >&2
  exit 1
fi
attempts=0
until grep -q "A second start asked for the window" "$XDG_RUNTIME_DIR/first.err"; do
  attempts=$((attempts + 1))
  if [ "$attempts" -gt 100 ]; then
    echo "the first instance was not asked to show its window:" >&2
    cat "$XDG_RUNTIME_DIR/first.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ "$before" != "$after" ]; then
  printf 'the second instance changed the application folder:\n%s\n---\n%s\n' "$before" "$after" >&2
  exit 1
fi

# A running instance that cannot be reached: the second says so and exits 3.
elsewhere="$XDG_RUNTIME_DIR/elsewhere"
mkdir -m 700 "$elsewhere"
status=0
XDG_RUNTIME_DIR="$elsewhere" TALLOWMERE_SMOKE_TEST=1 "$app" 2>"$elsewhere/second.err" || status=$?
after=$(ls -la --time-style=full-iso "$folder")
if [ "$status" -ne 3 ]; then
  echo "the unreachable case exited with $status, expected 3" >&2
  cat "$elsewhere/second.err" >&2
  exit 1
fi
if ! grep -q "Tallowmere is already running." "$elsewhere/second.err"; then
  echo "the unreachable case did not say the app is already running:" >&2
  cat "$elsewhere/second.err" >&2
  exit 1
fi
if [ "$before" != "$after" ]; then
  printf 'the unreachable case changed the application folder:\n%s\n---\n%s\n' "$before" "$after" >&2
  exit 1
fi
kill -0 "$first"
echo "second instance handed over to the first"
