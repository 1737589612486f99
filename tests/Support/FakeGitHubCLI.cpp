/*
 * Acts as the gh program for tests: a bash script written into a private folder, which reads all
 * its setup from that folder and records each call there. The setters here only write files into
 * the folder. answer and answerIn give fixed answers per command, per call number or per
 * repository. hostRepositoriesIn, serveHost and keepPullRequest let the script build answers
 * itself from a folder of bare repositories. calls() reads the recorded calls back in order. The
 * static helpers build the JSON and error text that answers carry.
 */
#include "Support/FakeGitHubCLI.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Accepts only the exact argument shapes the service sends (exit 64 otherwise), and only with
// GH_PROMPT_DISABLED and GH_NO_UPDATE_NOTIFIER both 1 (exit 65). Each accepted call is built in
// calls/NNNN.partial and renamed when complete. Answers are looked up from most to least specific:
// command@repository@head-or-number (pr-list and pr-view only), command@repository, command.N for
// the Nth counted call, then command. With no answer file, a forge folder makes it answer from its
// bare repositories, pr-create giving pull request 100 plus the count; otherwise it exits 70. A
// .hang file delays the answer 30 seconds.
const char* const Script = R"SH(#!/bin/bash
# A stand-in for gh: checks the command line and the environment, records the call, answers.
here="$(cd "$(dirname "$0")" && pwd)"
fields="number,title,state,isDraft,url,mergedAt,closedAt,headRefName,headRefOid,baseRefName,headRepositoryOwner,isCrossRepository"
command=""
if [ $# -eq 1 ] && [ "$1" = "--version" ]; then command=version
elif [ $# -eq 2 ] && [ "$1 $2" = "auth status" ]; then command=auth-status
elif [ $# -eq 4 ] && [ "$1 $2 $3 $4" = "repo view --json defaultBranchRef" ]; then command=repo-view
elif { [ $# -eq 10 ] || { [ $# -eq 12 ] && [ "${11}" = "--repo" ]; }; } && [ "$1 $2 $3" = "pr list --head" ] \
     && [ "$5 $6 $7 $8 $9" = "--state all --limit 20 --json" ] && [ "${10}" = "$fields" ]; then command=pr-list
elif { [ $# -eq 11 ] || { [ $# -eq 13 ] && [ "${12}" = "--repo" ]; }; } && [ "$1 $2 $3 $4" = "pr create --draft --base" ] \
     && [ "$6" = "--head" ] && [ "$8" = "--title" ] && [ "${10}" = "--body-file" ]; then command=pr-create
elif { [ $# -eq 5 ] || { [ $# -eq 7 ] && [ "$6" = "--repo" ]; }; } && [ "$1 $2" = "pr view" ] \
     && [ "$4 $5" = "--json commits" ]; then command=pr-view
elif { [ $# -eq 2 ] || { [ $# -eq 4 ] && [ "$3" = "--hostname" ]; }; } && [ "$1" = api ] \
     && [[ "$2" =~ ^repos/[^/]+/[^/]+$ ]]; then command=api-repository
elif { [ $# -eq 10 ] || { [ $# -eq 12 ] && [ "${11}" = "--hostname" ]; }; } && [ "$1 $2 $3" = "api --method GET" ] \
     && [[ "$4" =~ ^repos/[^/]+/[^/]+/pulls$ ]] && [ "$5" = -f ] && [[ "$6" =~ ^head=[^:]+:.+$ ]] \
     && [ "$7 $8 $9 ${10}" = "-f state=all -f per_page=100" ]; then command=api-pulls
else
  echo "unknown command: $*" >&2
  exit 64
fi
if [ "${GH_PROMPT_DISABLED:-}" != 1 ] || [ "${GH_NO_UPDATE_NOTIFIER:-}" != 1 ]; then
  echo "prompts or update notices are on" >&2
  exit 65
fi

# With repositories (see FakeGitHubCLI::hostRepositoriesIn): the one a call is about, as gh takes it.
forge=$(cat "$here/forge" 2>/dev/null)
repository=""
previous=""
for argument in "$@"; do
  [ "$previous" = --repo ] && repository="$argument"
  previous="$argument"
done
# "<host>/<owner>/<name>" names the repository on that host; "<owner>/<name>", as gh reads it, one
# on the host GH_HOST names.
named_host=""
case "$repository" in
  */*/*) named_host="${repository%%/*}"; repository="${repository#*/}" ;;
  */*) named_host="${GH_HOST:-}" ;;
esac
# `gh api` names the repository in its endpoint, and its host with --hostname, else GH_HOST.
case "$command" in
  api-*)
    repository="${2#repos/}"; [ "$command" = api-pulls ] && repository="${4#repos/}"; repository="${repository%/pulls}"
    named_host="${GH_HOST:-}"
    [ "${@: -2:1}" = "--hostname" ] && named_host="${@: -1}" ;;
esac
# `pr view` names its pull request by number, or by its address, which names its repository too.
pull_request=""
if [ "$command" = pr-view ]; then
  pull_request="$3"
  case "$3" in
    https://*/*/*/pull/*)
      address="${3#https://}"; named_host="${address%%/*}"; address="${address#*/}"
      repository="${address%%/pull/*}"; pull_request="${address##*/pull/}" ;;
  esac
fi
github_repository() {
  local path
  case "$1" in
    https://github.com/*) path="${1#https://github.com/}" ;;
    ssh://git@github.com/*) path="${1#ssh://git@github.com/}" ;;
    git@github.com:*) path="${1#git@github.com:}" ;;
    *) return ;;
  esac
  path="${path%/}"
  path="${path%.git}"
  case "$path" in */*/* | /* | */ | "") ;; */*) echo "$path" ;; esac
}
# gh's choice for a folder: the remote marked gh-resolved "base" (or the repository a mark names),
# else the first GitHub remote in the order upstream, github, origin, then as git lists them.
ghs_choice() {
  local remotes ordered name mark
  remotes=$(git remote 2>/dev/null)
  ordered=$( { echo "$remotes" | grep -x upstream; echo "$remotes" | grep -x github; echo "$remotes" | grep -x origin
               echo "$remotes" | grep -vx -e upstream -e github -e origin; } )
  for name in $ordered; do
    mark=$(git config --get "remote.$name.gh-resolved")
    if [ "$mark" = base ]; then github_repository "$(git remote get-url "$name")"; return; fi
    if [ -n "$mark" ]; then echo "$mark"; return; fi
  done
  for name in $ordered; do
    mark=$(github_repository "$(git remote get-url "$name")")
    if [ -n "$mark" ]; then echo "$mark"; return; fi
  done
}
if [ -n "$forge" ] && [ -z "$repository" ] && [ "$command" != version ] && [ "$command" != auth-status ]; then
  repository=$(ghs_choice)
fi
# The name a repository has now: one that moved (its bare repository a link to the new one) is
# still reached at its old name, as GitHub redirects it.
resolved="$repository"
if [ -n "$forge" ] && [ -n "$repository" ] && [ -d "$forge/$repository.git" ]; then
  resolved=$(cd "$forge/$repository.git" && pwd -P)
  resolved="${resolved#"$(cd "$forge" && pwd -P)"/}"
  resolved="${resolved%.git}"
fi

mkdir -p "$here/calls"
number=$(ls "$here/calls" | wc -l)
call="$here/calls/$(printf '%04d' "$number")"
mkdir "$call.partial"
echo "$command" > "$call.partial/command"
printf '%s\0' "$@" > "$call.partial/arguments"
pwd > "$call.partial/directory"
for key in GH_HOST GH_ENTERPRISE_TOKEN GITHUB_ENTERPRISE_TOKEN GH_TOKEN; do
  if [ -n "${!key+set}" ]; then printf '%s=%s\n' "$key" "${!key}" >> "$call.partial/environment"; fi
done
if [ "$command" = pr-create ]; then
  stat -c %a "${11}" > "$call.partial/body-mode"
  cat "${11}" > "$call.partial/body"
fi
echo "$repository" > "$call.partial/repository"
echo "$named_host" > "$call.partial/host"
mv "$call.partial" "$call"

# With repositories, gh knows github.com and the hosts it is told to serve: a repository named on
# another host is not reached.
served=$( { echo github.com; cat "$here/hosts" 2>/dev/null; } | grep -ixF -- "$named_host")
if [ -n "$forge" ] && [ -n "$named_host" ] && [ -z "$served" ]; then
  echo "error connecting to $named_host" >&2
  echo "check your internet connection or https://githubstatus.com" >&2
  exit 1
fi

# GitHub refuses a pull request whose head branch is not in the head repository: the base
# repository, or the fork of it that "<owner>:" names.
if [ -n "$forge" ] && [ "$command" = pr-create ]; then
  head="$7"
  head_repository="$resolved"
  case "$head" in *:*) head_repository="${head%%:*}/${resolved#*/}"; head="${head#*:}" ;; esac
  if [ -z "$resolved" ] || ! git --git-dir="$forge/$resolved.git" rev-parse -q --verify "refs/heads/$5" >/dev/null \
     || ! git --git-dir="$forge/$head_repository.git" rev-parse -q --verify "refs/heads/$head" >/dev/null; then
    echo "pull request create failed: GraphQL: Head sha can't be blank, Base sha can't be blank, No commits between $5 and $head, Head ref must be a branch (createPullRequest)" >&2
    exit 1
  fi
fi

# The pull requests kept for the repository (FakeGitHubCLI::keepPullRequest) of the head branch $1,
# of the head owner $2 where one is given (letter case aside), the newest first, no more than $3,
# as gh ($4 "gh") or the REST API ("rest") prints them.
pulls() {
  local files=("$here/pulls/$about"/*.head) separator="" listed=0 index file value
  printf '['
  for ((index = ${#files[@]} - 1; index >= 0; index--)); do
    file="${files[index]%.head}"
    [ -e "$file.head" ] || continue
    read -r value < "$file.head"
    [ "$value" = "$1" ] || continue
    if [ -n "$2" ]; then
      read -r value < "$file.owner"
      [ "${2,,}" = "$value" ] || continue
    fi
    [ "$listed" -lt "$3" ] || break
    read -r value < "$file.$4"
    printf '%s%s' "$separator" "$value"
    separator=","
    listed=$((listed + 1))
  done
  printf ']\n'
}

count_file="$here/count-$command"
count=$(( $(cat "$count_file" 2>/dev/null || echo 0) + 1 ))
echo "$count" > "$count_file"
about="${resolved//\//+}"
answer="$here/answers/$command@$about@${4//\//+}"
[ "$command" = pr-view ] && answer="$here/answers/$command@$about@$pull_request"
{ [ "$command" = pr-list ] || [ "$command" = pr-view ]; } && [ -n "$repository" ] && [ -e "$answer.code" ] \
  || answer="$here/answers/$command@$about"
[ -n "$repository" ] && [ -e "$answer.code" ] || answer="$here/answers/$command.$count"
[ -e "$answer.code" ] || answer="$here/answers/$command"
if [ ! -e "$answer.code" ] && [ -n "$forge" ]; then
  if [[ "$command" = api-* ]] && [ ! -d "$forge/$repository.git" ]; then
    echo '{"message":"Not Found","documentation_url":"https://docs.github.com/rest"}'
    echo "gh: Not Found (HTTP 404)" >&2
    exit 1
  fi
  case "$command" in
    pr-create) echo "https://${named_host:-github.com}/$resolved/pull/$((100 + count))" ;;
    pr-list) pulls "$4" "" "$8" gh ;;
    api-pulls) value="${6#head=}"; pulls "${value#*:}" "${value%%:*}" "${10#per_page=}" rest ;;
    api-repository) echo "{\"full_name\":\"$resolved\",\"name\":\"${resolved#*/}\",\"owner\":{\"login\":\"${resolved%%/*}\"}}" ;;
    repo-view) echo '{"defaultBranchRef":{"name":"main"}}' ;;
    pr-view)
      echo "GraphQL: Could not resolve to a PullRequest with the number of $pull_request. (repository.pullRequest)" >&2
      exit 1 ;;
  esac
  exit 0
fi
if [ ! -e "$answer.code" ]; then
  echo "no answer for $command" >&2
  exit 70
fi
if [ -e "$answer.hang" ]; then sleep 30; fi
[ -e "$answer.out" ] && cat "$answer.out"
[ -e "$answer.err" ] && cat "$answer.err" >&2
exit "$(cat "$answer.code")"
)SH";

// Truncates and replaces the file, so setting an answer again for the same key overrides the
// earlier one.
void write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(contents);
}

// A file that cannot be opened reads as empty. This is how calls() sees the parts the script
// writes only for some calls, such as the environment or a body.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

FakeGitHubCLI::FakeGitHubCLI()
{
    // The script locates its data through the folder it sits in, so answers, calls, counts and
    // pulls all live in this one folder.
    const QString script = m_folder.write(QStringLiteral("gh"), Script);
    // Owner-only read, write and execute; without the execute bit the script cannot run as a
    // program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Only the answers folder is made up front. The script makes calls when it first records a
    // call, and keepPullRequest makes its pulls folders.
    m_folder.makeFolder(QStringLiteral("answers"));
}

void FakeGitHubCLI::hostRepositoriesIn(const QString& root) const
{
    // From then on, a call with no answer file is answered from this root's bare repositories,
    // laid out as <owner>/<name>.git. A call naming a host not served fails as unreachable.
    write(m_folder.filePath(QStringLiteral("forge")), root.toUtf8());
}

void FakeGitHubCLI::serveHost(const QString& host) const
{
    // One host per line, appended. The script compares a call's host with these and github.com,
    // whole line and ignoring letter case.
    QFile file(m_folder.filePath(QStringLiteral("hosts")));
    file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.write(host.toUtf8() + '\n');
}

void FakeGitHubCLI::answerIn(const QString& repository, const QString& command, const Answer& answer,
                             const QString& head) const
{
    // A '/' becomes '+' so that owner/name stays one file name. This gives the same key the script
    // builds from the repository's resolved name.
    const auto key = [](QString name) { return name.replace(QLatin1Char('/'), QLatin1Char('+')); };
    // With a head, the key also holds the pr-list head branch or the pr-view pull request number,
    // and the script tries that fuller key only for those two commands. The repository must be
    // named as it resolves now, after any move.
    const QString base = m_folder.filePath(QStringLiteral("answers/") + command + QLatin1Char('@') + key(repository)
                                           + (head.isEmpty() ? QString() : QLatin1Char('@') + key(head)));
    write(base + QStringLiteral(".out"), answer.standardOutput);
    write(base + QStringLiteral(".err"), answer.standardError);
    // Written last: the script treats an answer as present only once its .code file exists, so a
    // call racing this sees a whole answer or none.
    write(base + QStringLiteral(".code"), QByteArray::number(answer.exitCode));
}

void FakeGitHubCLI::answer(const QString& command, const Answer& answer, int call) const
{
    // A call of 1 answers the command's first counted call only; 0 answers any call that no more
    // specific key matches. The count covers every call of the command, whatever answered it.
    // Calls refused for an unserved host or a missing pr-create branch are recorded but exit
    // before the count rises.
    const QString base = m_folder.filePath(QStringLiteral("answers/") + command
                                           + (call > 0 ? QStringLiteral(".%1").arg(call) : QString()));
    write(base + QStringLiteral(".out"), answer.standardOutput);
    write(base + QStringLiteral(".err"), answer.standardError);
    if (answer.hangs)
        write(base + QStringLiteral(".hang"), {});
    write(base + QStringLiteral(".code"), QByteArray::number(answer.exitCode));
}

QList<FakeGitHubCLI::Call> FakeGitHubCLI::calls() const
{
    QDir folder(m_folder.filePath(QStringLiteral("calls")));
    QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Folders still ending in .partial are calls the script is still writing; it renames them once
    // complete.
    names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".partial")); });
    // Names are call numbers padded to four digits, so sorting by name gives the order of the
    // calls.
    std::ranges::sort(names);
    QList<Call> calls;
    for (const QString& name : names) {
        const QString path = folder.filePath(name) + QLatin1Char('/');
        Call call;
        call.command = QString::fromUtf8(read(path + QStringLiteral("command"))).trimmed();
        // The script writes each argument followed by a NUL, so an argument may hold spaces or
        // newlines and still come back whole.
        for (const QByteArray& argument : read(path + QStringLiteral("arguments")).split('\0'))
            call.arguments.append(QString::fromUtf8(argument));
        call.arguments.removeLast(); // after the last terminator
        call.directory = QString::fromUtf8(read(path + QStringLiteral("directory"))).trimmed();
        for (const QByteArray& line : read(path + QStringLiteral("environment")).split('\n')) {
            // Split at the first '=', so a value may itself hold '='. Empty lines have no '=' and
            // are skipped. Only GH_HOST and the three token variables are recorded, and only when
            // set, even if set to nothing.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                call.environment.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        // Only pr-create writes these: the body file's permission bits in octal as stat prints
        // them, such as 600, and the body file's bytes.
        call.bodyFileMode = QString::fromUtf8(read(path + QStringLiteral("body-mode"))).trimmed();
        call.bodyFileContents = read(path + QStringLiteral("body"));
        // The repository as the call named or gh's folder choice gave it, before a moved name is
        // followed, and the host it was named on; either is empty when none applies.
        call.repository = QString::fromUtf8(read(path + QStringLiteral("repository"))).trimmed();
        call.host = QString::fromUtf8(read(path + QStringLiteral("host"))).trimmed();
        calls.append(call);
    }
    return calls;
}

QList<FakeGitHubCLI::Call> FakeGitHubCLI::calls(const QString& command) const
{
    QList<Call> all = calls();
    // Matched against the script's own labels, such as auth-status, pr-list or api-pulls, not gh's
    // words.
    all.removeIf([&command](const Call& call) { return call.command != command; });
    return all;
}

QStringList FakeGitHubCLI::commands() const
{
    QStringList commands;
    for (const Call& call : calls())
        commands.append(call.command);
    return commands;
}

QByteArray FakeGitHubCLI::versionOutput()
{
    // Text in the form gh --version prints, for a test of the version check to answer with.
    return "gh version 2.23.0 (2023-02-27 Debian 2.23.0+dfsg1-1)\n"
           "https://github.com/cli/cli/releases/tag/v2.23.0\n";
}

QByteArray FakeGitHubCLI::signedInStatus(const QString& host)
{
    // Status text naming the given host in each of its lines, in the form gh auth status prints
    // for one signed-in account.
    const QByteArray name = host.toUtf8();
    return name + "\n"
           "  \xE2\x9C\x93 Logged in to " + name + " as octocat (/root/.config/gh/hosts.yml)\n"
           "  \xE2\x9C\x93 Git operations for " + name + " configured to use https protocol.\n"
           "  \xE2\x9C\x93 Token: gho_************************************\n";
}

QByteArray FakeGitHubCLI::signedOutStatus()
{
    // The status text for no signed-in account, in the form gh prints it.
    return "You are not logged into any GitHub hosts. Run gh auth login to authenticate.\n";
}

QByteArray FakeGitHubCLI::mergedPullRequestItem(int number, const QString& head, const QString& headCommit)
{
    QByteArray item = pullRequestItem(number, QStringLiteral("MERGED"), false, head, QStringLiteral("2024-05-02T09:00:00Z"));
    // Inserted before isDraft, so headRefOid lands right after headRefName and the keys keep the
    // alphabetical order the item already has.
    return item.insert(item.indexOf("\"isDraft\""), "\"headRefOid\":\"" + headCommit.toUtf8() + "\",");
}

QByteArray FakeGitHubCLI::fromOwner(QByteArray item, const QString& owner)
{
    // Also inserted before isDraft, so it follows headRefOid when both are present and the keys
    // stay in order.
    const QByteArray field = "\"headRepositoryOwner\":{\"id\":\"MDQ6VXNlcjE=\",\"login\":\"" + owner.toUtf8() + "\"},";
    return item.insert(item.indexOf("\"isDraft\""), field);
}

QByteArray FakeGitHubCLI::pullRequestItem(int number, const QString& state, bool isDraft, const QString& head,
                                          const QString& mergedAt, const QString& url)
{
    // Without a url, the item points at a fixed repository. closedAt is null only for OPEN, so
    // CLOSED and MERGED items both carry a closing time.
    const QString address = url.isEmpty() ? QStringLiteral("https://github.com/octo/project/pull/%1").arg(number) : url;
    const QString merged = mergedAt.isEmpty() ? QStringLiteral("null") : QLatin1Char('"') + mergedAt + QLatin1Char('"');
    const QString closed = state == QLatin1String("OPEN") ? QStringLiteral("null") : QStringLiteral("\"2024-05-02T09:00:00Z\"");
    // The first arg call fills %1 to %4. The next fills both %5, so number 7 also gives the title
    // "Change 7". The last fills %6 and %7.
    return QStringLiteral(R"({"baseRefName":"main","closedAt":%1,"headRefName":"%2","isDraft":%3,"mergedAt":%4,)"
                          R"("number":%5,"state":"%6","title":"Change %5","url":"%7"})")
        .arg(closed, head, isDraft ? QStringLiteral("true") : QStringLiteral("false"), merged)
        .arg(number)
        .arg(state, address)
        .toUtf8();
}

void FakeGitHubCLI::keepPullRequest(const QString& repository, const PullRequest& pullRequest) const
{
    // repository is owner/name. A head owner other than that owner, letter case aside, marks the
    // pull request as coming from a fork.
    const QString owner = repository.section(QLatin1Char('/'), 0, 0);
    const QString name = repository.section(QLatin1Char('/'), 1);
    const bool fromFork = pullRequest.headOwner.compare(owner, Qt::CaseInsensitive) != 0;
    const bool merged = pullRequest.state == QLatin1String("MERGED");
    const QString mergedAt = merged ? QStringLiteral("2024-05-02T09:00:00Z") : QString();
    const QString url = QStringLiteral("https://github.com/%1/pull/%2").arg(repository).arg(pullRequest.number);
    QByteArray gh = pullRequestItem(pullRequest.number, pullRequest.state, pullRequest.isDraft, pullRequest.head, mergedAt, url);
    // After both insertions, the item's keys run headRepositoryOwner, isCrossRepository, isDraft.
    gh = crossRepository(fromOwner(gh, pullRequest.headOwner), fromFork);
    // Placed before headRepositoryOwner, which keeps headRefOid in alphabetical place after
    // headRefName.
    if (!pullRequest.headCommit.isEmpty())
        gh.insert(gh.indexOf("\"headRepositoryOwner\""), "\"headRefOid\":\"" + pullRequest.headCommit.toUtf8() + "\",");

    const auto repositoryObject = [](const QString& fullName) {
        return QStringLiteral(R"({"full_name":"%1","owner":{"login":"%2"}})").arg(fullName, fullName.section(QLatin1Char('/'), 0, 0));
    };
    const QString closed = pullRequest.state == QLatin1String("OPEN") ? QStringLiteral("null") : QStringLiteral("\"2024-05-02T09:00:00Z\"");
    // The REST form, as the script's api-pulls answer prints it. The head label is owner:branch,
    // and the branch also fills ref. The head repository is the head owner's repository of the
    // same name. state is open for OPEN and closed otherwise; merged_at is set only for MERGED.
    const QString rest =
        QStringLiteral(R"({"base":{"label":"%1:main","ref":"main","repo":%2},"closed_at":%3,"draft":%4,)"
                       R"("head":{"label":"%5:%6","ref":"%6",%7"repo":%8},"html_url":"%9",)")
            .arg(owner, repositoryObject(repository), closed,
                 pullRequest.isDraft ? QStringLiteral("true") : QStringLiteral("false"), pullRequest.headOwner,
                 pullRequest.head,
                 pullRequest.headCommit.isEmpty() ? QString() : QStringLiteral("\"sha\":\"%1\",").arg(pullRequest.headCommit),
                 repositoryObject(pullRequest.headOwner + QLatin1Char('/') + name), url)
        + QStringLiteral(R"("merged_at":%1,"number":%2,"state":"%3","title":"Change %2"})")
              .arg(merged ? QLatin1Char('"') + mergedAt + QLatin1Char('"') : QStringLiteral("null"))
              .arg(pullRequest.number)
              .arg(pullRequest.state == QLatin1String("OPEN") ? QStringLiteral("open") : QStringLiteral("closed"));

    // Keyed like answers, '/' as '+'. The script reads this folder under the repository's resolved
    // name.
    const QString folder = QStringLiteral("pulls/") + QString(repository).replace(QLatin1Char('/'), QLatin1Char('+'));
    m_folder.makeFolder(folder);
    // Padded to eight digits, so the script's file listing runs in numeric order. The script walks
    // that listing backwards, so the highest number comes first. Keeping the same number again
    // replaces that pull request.
    const QString base = m_folder.filePath(folder + QLatin1Char('/') + QStringLiteral("%1").arg(pullRequest.number, 8, 10, QLatin1Char('0')));
    // Lowercased because the script lowercases the owner a call asks about before comparing.
    write(base + QStringLiteral(".owner"), pullRequest.headOwner.toLower().toUtf8());
    write(base + QStringLiteral(".gh"), gh);
    write(base + QStringLiteral(".rest"), rest.toUtf8());
    // The script matches a call's head branch against this file's first line.
    write(base + QStringLiteral(".head"), pullRequest.head.toUtf8());
}

QByteArray FakeGitHubCLI::crossRepository(QByteArray item, bool isCrossRepository)
{
    // Also inserted before isDraft, so isCrossRepository keeps its alphabetical place.
    return item.insert(item.indexOf("\"isDraft\""),
                       QByteArray("\"isCrossRepository\":") + (isCrossRepository ? "true" : "false") + ",");
}

void FakeGitHubCLI::keepCommits(const QString& repository, int number, const QStringList& commits) const
{
    // The answer to pr view in this repository for this number. The script takes the number from
    // the call's argument or from a pull request address.
    answerIn(repository, QStringLiteral("pr-view"), {commitList(commits)}, QString::number(number));
}

void FakeGitHubCLI::keepCommits(const QString& repository, int number, const QList<ListedCommit>& commits) const
{
    answerIn(repository, QStringLiteral("pr-view"), {commitList(commits)}, QString::number(number));
}

QByteArray FakeGitHubCLI::commitList(const QStringList& commits)
{
    QList<ListedCommit> listed;
    // Only the object id is set. The other fields keep ListedCommit's defaults, so each empty
    // subject becomes "Change N".
    for (const QString& commit : commits)
        listed.append({.oid = commit});
    return commitList(listed);
}

QByteArray FakeGitHubCLI::commitList(const QList<ListedCommit>& commits)
{
    constexpr qsizetype longestHeadline = 72;
    constexpr qsizetype cutAt = 70;
    QJsonArray listed;
    for (qsizetype index = 0; index < commits.size(); ++index) {
        const ListedCommit& commit = commits.at(index);
        // Empty subjects count from 1 in list order: the third commit without a subject is "Change
        // 3".
        QString headline = commit.subject.isEmpty() ? QStringLiteral("Change %1").arg(index + 1) : commit.subject;
        QString body = commit.body;
        // Headlines over 72 characters are cut. An 80-character subject gives its first 70
        // characters plus an ellipsis, and the body opens with an ellipsis, the other 10
        // characters, a blank line, then the original body. A subject of exactly 72 characters
        // stays whole.
        if (headline.size() > longestHeadline) {
            body = QChar(0x2026) + headline.mid(cutAt) + (body.isEmpty() ? QString() : QStringLiteral("\n\n") + body);
            headline = headline.left(cutAt) + QChar(0x2026);
        }
        const QJsonObject author{{"email", commit.authorEmail}, {"id", "MDQ6VXNlcjE="}, {"login", "octocat"},
                                 {"name", commit.authorName}};
        listed.append(QJsonObject{{"authoredDate", commit.authoredDate},
                                  {"authors", QJsonArray{author}},
                                  {"committedDate", "2024-05-02T09:00:00Z"},
                                  {"messageBody", body},
                                  {"messageHeadline", headline},
                                  {"oid", commit.oid}});
    }
    // One compact line with a trailing newline, a commits array inside an object, as pr view
    // --json commits is asked for.
    return QJsonDocument(QJsonObject{{"commits", listed}}).toJson(QJsonDocument::Compact) + "\n";
}

QByteArray FakeGitHubCLI::unreachableError()
{
    // The same two lines the script prints when a call names an unserved host, here for
    // api.github.com.
    return "error connecting to api.github.com\n"
           "check your internet connection or https://githubstatus.com\n";
}

QByteArray FakeGitHubCLI::rateLimitedError()
{
    // Error text for a rate-limited call, for a test answer to carry.
    return "GraphQL: API rate limit exceeded for user ID 1234567. (rateLimit)\n";
}

QByteArray FakeGitHubCLI::badGatewayError()
{
    // Error text for a failing gateway, for a test answer to carry.
    return "HTTP 502: Bad Gateway (https://api.github.com/graphql)\n";
}

QByteArray FakeGitHubCLI::badCredentialsError()
{
    // Error text for refused credentials, with its hint to sign in.
    return "HTTP 401: Bad credentials (https://api.github.com/graphql)\n"
           "Try authenticating with:  gh auth login\n";
}

QByteArray FakeGitHubCLI::signedOutError()
{
    // Error text for a gh with no account signed in.
    return "To get started with GitHub CLI, please run:  gh auth login\n"
           "Alternatively, populate the GH_TOKEN environment variable with a GitHub API authentication token.\n";
}

QByteArray FakeGitHubCLI::list(const QList<QByteArray>& items)
{
    // Joins the items with commas into one array line, or [] for none. This is the shape the
    // script's own pull request listing prints.
    QByteArray json = "[";
    for (qsizetype index = 0; index < items.size(); ++index)
        json += (index ? "," : "") + items.at(index);
    return json + "]\n";
}
