# A temporary folder of the run's own. Source this file: TMPDIR then names a
# new folder, which the script's EXIT trap removes with whatever the run's
# programs left there (Wine's server folders, lintian's labs).
RUN_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/updater-run.XXXXXX")
export TMPDIR=$RUN_TMPDIR
trap 'rm -rf "$RUN_TMPDIR"' EXIT
