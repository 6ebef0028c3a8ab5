# A temporary folder of the run's own. Source this file: TMPDIR then names a
# new folder, which the script's EXIT trap removes with whatever the run's
# programs left there (Wine's server folders, lintian's labs, Qt's runtime
# folder).
RUN_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/updater-run.XXXXXX")
# Others may pass through, as through /tmp, but not write: some cases save as
# another user, nobody, into folders of their own made here.
chmod 755 "$RUN_TMPDIR"
export TMPDIR=$RUN_TMPDIR
trap 'rm -rf "$RUN_TMPDIR"' EXIT
