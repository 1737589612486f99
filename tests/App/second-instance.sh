#!/bin/sh
# Starts the app, then a second instance beside it: the second must say the app is already running,
# exit without a window and leave every file in the application folder as it was.
set -eu
app=$1
folder="$XDG_DATA_HOME/Tallowmere"

"$app" &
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

if [ "$status" -ne 3 ]; then
  echo "the second instance exited with $status, expected 3" >&2
  cat "$XDG_RUNTIME_DIR/second.err" >&2
  exit 1
fi
if ! grep -q "Tallowmere is already running." "$XDG_RUNTIME_DIR/second.err"; then
  echo "the second instance did not say the app is already running:" >&2
  cat "$XDG_RUNTIME_DIR/second.err" >&2
  exit 1
fi
if [ "$before" != "$after" ]; then
  printf 'the second instance changed the application folder:\n%s\n---\n%s\n' "$before" "$after" >&2
  exit 1
fi
kill -0 "$first"
echo "second instance turned away"
