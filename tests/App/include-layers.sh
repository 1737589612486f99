#!/bin/sh
# The layers include only downward: the core (Models, Shared, Branding, Persistence, Services)
# nothing of the application; the application model (ApplicationModel) neither a screen
# (Features) nor the shell (App); a screen not the shell; the folders of the cleanup engine and of
# git's services one way (below); and the test driver stays out of the product. Prints each file
# that breaks a rule and fails.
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
# The cleanup engine's folders include one way: the put-back, the checks before removal and the
# draft pull request's decision only the shared root (not each other), interrupted runs the root,
# the put-back and the checks, the run all of them. The Recovery Vault and
# the build output include nothing of the cleanup nor of each other. Git's services go from
# running git to the index, the inspection and discovery, and include none of those three.
cleanup=Services/Cleanup
for folder in $cleanup $cleanup/PutBack $cleanup/RemovalChecks $cleanup/DraftPullRequest $cleanup/Interrupted $cleanup/Run \
  Services/RecoveryVault Services/BuildOutput Services/Git Services/Git/Index Services/Git/Inspection \
  Services/Git/Discovery; do
  # A rule over a folder that moved would pass without looking at anything.
  [ -d "$folder" ] || { echo "a folder the rules name is missing: $folder"; status=1; }
done
offenders "the cleanup's shared root includes one of its parts" "$cleanup/(PutBack|RemovalChecks|DraftPullRequest|Interrupted|Run)" \
  $(find $cleanup -maxdepth 1 -type f)
offenders "the put-back includes the checks, the draft's decision, interrupted runs or the run" \
  "$cleanup/(RemovalChecks|DraftPullRequest|Interrupted|Run)" $cleanup/PutBack
offenders "the checks before removal include the put-back, the draft's decision, interrupted runs or the run" \
  "$cleanup/(PutBack|DraftPullRequest|Interrupted|Run)" $cleanup/RemovalChecks
offenders "the draft's decision includes the put-back, the checks, interrupted runs or the run" \
  "$cleanup/(PutBack|RemovalChecks|Interrupted|Run)" $cleanup/DraftPullRequest
offenders "interrupted runs include the draft's decision or the run" "$cleanup/(DraftPullRequest|Run)" $cleanup/Interrupted
offenders "the Recovery Vault includes the cleanup or the build output" 'Services/(Cleanup|BuildOutput)' Services/RecoveryVault
offenders "the build output includes the cleanup or the Recovery Vault" 'Services/(Cleanup|RecoveryVault)' Services/BuildOutput
offenders "running git includes the index, inspection or discovery" 'Services/Git/(Index|Inspection|Discovery)' \
  $(find Services/Git -maxdepth 1 -type f)
offenders "reading the index includes inspection or discovery" 'Services/Git/(Inspection|Discovery)' Services/Git/Index
offenders "inspection includes discovery" 'Services/Git/Discovery' Services/Git/Inspection
offenders "git's services include the cleanup, the Recovery Vault or the build output" \
  'Services/(Cleanup|RecoveryVault|BuildOutput)' Services/Git
if grep -rln ShellRun . >/dev/null 2>&1; then
  echo "the product names the test driver:"
  grep -rln ShellRun .
  status=1
fi
exit $status
