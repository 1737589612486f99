#!/bin/sh
# Runs a command with a private HOME and XDG folders, so tests never touch the user's files.
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/config" "$root/data" "$root/runtime"
chmod 700 "$root/runtime"
HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
XDG_RUNTIME_DIR="$root/runtime" "$@"
