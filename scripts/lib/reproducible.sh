# The same commit gives the same release bytes wherever and whenever it is
# built. Source this file after setting root (the project's folder).
#
# SOURCE_DATE_EPOCH, the commit's time unless given, is the one time that every
# tool of the release writes: CMake's string(TIMESTAMP) (the changelog's and
# the software-centre entry's date), rcc (each resource's time), CPack (the
# .deb's members and their files), MinGW's ld and strip (the PE time stamp)
# and the times set on the Windows files before they are zipped and packed.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
  [ -n "$SOURCE_DATE_EPOCH" ] \
    || echo "No commit in $root and no SOURCE_DATE_EPOCH given: the packages carry today's time" >&2
fi
[ -z "$SOURCE_DATE_EPOCH" ] || export SOURCE_DATE_EPOCH
# Files and folders made on the way get the same modes under any user's umask.
umask 022
