#!/bin/sh
# The layers include only downward: the core (Models, Shared, Branding, Persistence, Services)
# nothing of the application; the application model (ApplicationModel) neither a screen
# (Features) nor the shell (App); a screen not the shell; and the test driver stays out of the
# product. Prints each file that breaks a rule and fails.
set -u
src=$1
status=0
offenders() {
  # $1: the rule, $2: the include pattern, then the folders
  rule=$1 pattern=$2
  shift 2
  found=$(grep -rlE "#include \"($pattern)/" "$@" 2>/dev/null)
  if [ -n "$found" ]; then
    echo "$rule:"
    echo "$found"
    status=1
  fi
}
cd "$src" || exit 2
offenders "the core includes the application" 'App|ApplicationModel|Features' Models Shared/Errors Shared/Formatting Shared/Logging Shared/Foundation Branding Persistence Services
offenders "the application model includes a screen or the shell" 'App|Features' ApplicationModel
offenders "a screen includes the shell" 'App' Features Shared/Components
if grep -rln ShellRun . >/dev/null 2>&1; then
  echo "the product names the test driver:"
  grep -rln ShellRun .
  status=1
fi
exit $status
