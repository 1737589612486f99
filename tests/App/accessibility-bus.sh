#!/bin/sh
# Starts the program with Qt's accessibility bridge on, over the private home of run-isolated.sh
# filled by the screenshot fixture (watched folders, repositories with worktrees, build output,
# cleanup receipts), on the X server of xvfb-run, and walks it as a screen reader does
# (accessibility-bus.py). The accessibility bus is started by the session bus on first use.
#   accessibility-bus.sh <program> <screenshot fixture>
set -eu
program=$1 fixture=$2
mkdir -p "$HOME/src" "$XDG_CONFIG_HOME/Tallowmere"
"$fixture" "$HOME/src" >/dev/null
printf '{"hasCompletedOnboarding": true}\n' > "$XDG_CONFIG_HOME/Tallowmere/Tallowmere.json"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" > "$HOME/program.log" 2>&1 &
pid=$!
status=0
/usr/bin/python3 "$(dirname "$0")/accessibility-bus.py" "$pid" || status=$?
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
  echo "The program's last lines:"
  tail -20 "$HOME/program.log"
fi
exit "$status"
