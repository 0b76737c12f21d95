#!/usr/bin/env bash
# One case of release/make.sh's own checks, run alone (make.sh --checks) in a scratch repository
# that holds the working tree's files as they are now, committed: so the make.sh tested is the one
# being edited, not HEAD's. Each refusal case trips exactly one check and must end with that
# check's message; the other cases must pass it, saying what they are. The owner's terms of a
# release of a tag (a signing key, the Maintainer, the apt repository's address, a licence) are
# listed at once: each such case leaves out or spoils one, and its line must be in the list. Needs git and gpg, no network: the
# keys are made for the case, in a GNUPGHOME of its own.
# Usage: bash tests/release_checks.sh CASE SOURCE_DIR
set -euo pipefail
shopt -s inherit_errexit
case=$1
cd "$2"
# What the owner gives comes from each case alone, not from the developer's environment.
unset RUBRICA_MAINTAINER RUBRICA_SIGNING_KEY RUBRICA_APT_ADDRESS
repo=$(mktemp -d)
GNUPGHOME=$(mktemp -d)
export GNUPGHOME
trap 'gpgconf --kill gpg-agent 2>/dev/null; rm -rf "$repo" "$GNUPGHOME"' EXIT
# The tracked files and the new ones git does not ignore, as the working tree has them.
# shellcheck source=tools/project.sh
. tools/project.sh
copy_tracked "$repo" --others
cd "$repo"
# Neither the developer's git configuration (a signing key, hooks) nor the system's applies.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=rubrica GIT_AUTHOR_EMAIL=rubrica@example.invalid
export GIT_COMMITTER_NAME=rubrica GIT_COMMITTER_EMAIL=rubrica@example.invalid
git init -q
commit() { git add -A && git commit -q --allow-empty -m "$1"; }
commit "The working tree"
version=$(cmake -P tools/project_version.cmake)
# entry HEADING: CHANGELOG.md's first heading made HEADING, and committed.
entry() {
  awk -v heading="$1" '!done && /^## / { print heading; done = 1; next } { print }' CHANGELOG.md >CHANGELOG.md.new
  mv CHANGELOG.md.new CHANGELOG.md
  commit "Changelog: $1"
}
dated="## $version - 2026-12-24"
# owner_key USER_ID EXPIRY: a new Ed25519 signing key, its public key appended to release/KEYS
# and committed, and RUBRICA_SIGNING_KEY its fingerprint.
owner_key() {
  gpg --batch --quiet --passphrase '' --quick-gen-key "$1" ed25519 sign "$2" 2>/dev/null
  RUBRICA_SIGNING_KEY=$(gpg --batch --with-colons --list-keys "$1" | awk -F: '$1 == "fpr" { print $10; exit }')
  export RUBRICA_SIGNING_KEY
  { echo "key $RUBRICA_SIGNING_KEY" && gpg --batch --armor --export "$RUBRICA_SIGNING_KEY"; } >>release/KEYS
  commit "The owner's key"
}
# owner_terms [WITHOUT]: all the owner gives for a release of a tag, but WITHOUT (key,
# maintainer, aptaddress or licence); the licence a stand-in's, as the tests pick none for the owner.
owner_terms() {
  [ "${1:-}" = key ] || owner_key "rubrica's owner <owner@example.invalid>" 2y
  [ "${1:-}" = maintainer ] || export RUBRICA_MAINTAINER="rubrica's owner <owner@example.invalid>"
  [ "${1:-}" = aptaddress ] || export RUBRICA_APT_ADDRESS=https://apt.example.invalid/rubrica
  if [ "${1:-}" != licence ]; then
    mkdir -p LICENSES && echo "The test's stand-in licence." >LICENSES/LicenseRef-Test.txt
    commit "A licence"
  fi
}
terms="release: the release of v$version needs from the project's owner, and nothing was downloaded:"

# Each case: what it does to the repository, the exit status make.sh --checks must give, and a
# line its output must hold.
status=1
case $case in
TagOfAnotherVersion)
  entry "## 9.9.9 - 2026-12-24"
  git tag v9.9.9
  expected="release: HEAD is tagged v9.9.9, and CMakeLists.txt's project() says version $version: if 9.9.9 is the release's, set it in project(), commit, and move the tag there (git tag -d v9.9.9, then step 5 of release/README.md); if $version is, move the tag: git tag -d v9.9.9 && git tag -a v$version -m \"rubrica $version\""
  ;;
AnnotatedTagOfAnotherVersion)
  entry "## 9.9.9 - 2026-12-24"
  git tag -a v9.9.9 -m "rubrica 9.9.9"
  expected="release: HEAD is tagged v9.9.9, and CMakeLists.txt's project() says version $version: if 9.9.9 is the release's, set it in project(), commit, and move the tag there (git tag -d v9.9.9, then step 5 of release/README.md); if $version is, move the tag: git tag -d v9.9.9 && git tag -a v$version -m \"rubrica $version\""
  ;;
ChangelogOfAnotherVersion)
  entry "## 0.9.0 - 2026-12-24"
  git tag "v$version"
  expected="release: HEAD is tagged v$version, and CHANGELOG.md's first entry is \"## 0.9.0 - 2026-12-24\", not \"## $version - YYYY-MM-DD\": write that heading (step 2 of release/README.md), commit, and move the tag there (git tag -d v$version, then step 5)"
  ;;
ChangelogUnreleased)
  entry "## Unreleased"
  git tag -a "v$version" -m "rubrica $version"
  expected="release: HEAD is tagged v$version, and CHANGELOG.md's first entry is \"## Unreleased\", not \"## $version - YYYY-MM-DD\": write that heading (step 2 of release/README.md), commit, and move the tag there (git tag -d v$version, then step 5)"
  ;;
TwoTags)
  # The tag that sorts first is this version's, so that only the check of their number trips.
  entry "$dated"
  git tag "v$version"
  git tag v99.0.0
  expected="release: HEAD is tagged v$version v99.0.0: a release is of one version"
  ;;
WorkingTreeDiffers)
  entry "$dated"
  git tag "v$version"
  echo "A line added." >>README.md
  expected="release: the working tree differs from HEAD, and a release is made of HEAD: commit or stash first"
  ;;
Rehearsal)
  status=0
  expected="release: a rehearsal: HEAD has no tag vX.Y.Z"
  ;;
ReleaseOfTheTag)
  entry "$dated"
  owner_terms
  git tag -a "v$version" -m "rubrica $version"
  status=0
  expected="release: the release of v$version"
  ;;
NoKey | NoMaintainer | NoAptAddress | NoLicence)
  entry "$dated"
  without=${case#No}
  owner_terms "${without,,}"
  git tag -a "v$version" -m "rubrica $version"
  case $case in
  NoKey) expected="  - a signing key in release/KEYS, which lists none: make the owner's key before the release commit, add it to release/KEYS as its opening comment says, commit, and move the tag there (release/README.md, The signing key)" ;;
  NoMaintainer) expected="  - the Debian packages' Maintainer: run RUBRICA_MAINTAINER=\"Name <address>\" bash release/make.sh" ;;
  NoAptAddress) expected="  - the address where the owner publishes the apt repository: run RUBRICA_APT_ADDRESS=https://HOST/PATH bash release/make.sh (release/README.md, Publish)" ;;
  NoLicence) expected="  - the owner's licence: its text in LICENSES/SPDX-ID.txt, named by its SPDX identifier (LICENSES/MIT.txt, say), whichever licence the owner picks; commit it and move the tag there (release/README.md, The owner's terms)" ;;
  esac
  ;;
RehearsalKey)
  entry "$dated"
  owner_terms key
  owner_key "rubrica rehearsal key, never to be trusted <rehearsal@example.invalid>" never
  git tag -a "v$version" -m "rubrica $version"
  expected="  - a key of the owner's: $RUBRICA_SIGNING_KEY is a rehearsal key (\"rubrica rehearsal key, never to be trusted <rehearsal@example.invalid>\"), never to be trusted; take it out of release/KEYS and add the owner's"
  ;;
KeyExpiresSoon)
  entry "$dated"
  owner_terms key
  owner_key "rubrica's owner <owner@example.invalid>" 30d
  git tag -a "v$version" -m "rubrica $version"
  expected="  - a key that neither has expired nor expires within 180 days: $RUBRICA_SIGNING_KEY expires on $(date -u -d +30days +%Y-%m-%d); renew it (gpg --quick-set-expire $RUBRICA_SIGNING_KEY 2y), put it in release/KEYS again, commit, and move the tag there"
  ;;
NothingOfTheOwners)
  # Every term missing at once is listed at once.
  entry "$dated"
  git tag -a "v$version" -m "rubrica $version"
  expected=$terms
  ;;
*)
  echo "FAIL: no case $case" >&2
  exit 1
  ;;
esac

got=0
output=$("$BASH" release/make.sh --checks 2>&1) || got=$?
printf '%s\n' "$output"
[ "$got" -eq "$status" ] || { echo "FAIL: exit status $got, expected $status" >&2 && exit 1; }
grep -qxF -- "$expected" <<<"$output" || { echo "FAIL: no line: $expected" >&2 && exit 1; }
# A refusal is the last thing said; a pass says nothing after what it is; a term missing is in the
# list of them, after its heading, and NothingOfTheOwners' list holds all four.
case $case in
No* | RehearsalKey | KeyExpiresSoon)
  grep -qxF -- "$terms" <<<"$output" || { echo "FAIL: no line: $terms" >&2 && exit 1; }
  listed=$(sed -n '/^  - /p' <<<"$output" | wc -l)
  [ "$case" != NothingOfTheOwners ] || [ "$listed" -eq 4 ] ||
    { echo "FAIL: $listed of the owner's terms listed, and all 4 are missing" >&2 && exit 1; }
  ;;
*)
  last=$(tail -n 1 <<<"$output")
  [ "$last" = "$expected" ] ||
    { echo "FAIL: more was said after: $expected" >&2 && exit 1; }
  ;;
esac
