# Prints the part of README.md that a user of the Windows packages reads, as
# README.txt: the introduction, "Using it", "The status line", "config.ini" and
# the Windows part of "Installing" (under a heading of its own), each with its
# subsections, but not how to build. Images are left out, runs of blank lines
# become one, and lines end with CR LF.
#   awk -f user-readme.awk README.md > README.txt
BEGIN {
  split("Updater|Using it|The status line|config.ini|Windows", names, "|")
  for (i in names) kept[names[i]] = 1
  split("Quick start|Building for Windows", names, "|")
  for (i in names) dropped[names[i]] = 1
  # Without the Linux part of "Installing" above it.
  retitled["Windows"] = "## Installing on Windows"
  shown = 0
  level = 0
  fenced = 0
}

# Inside a fenced block a leading "#" is code, not a heading.
/^```/ { fenced = !fenced }

# A listed heading starts or ends what is shown; any other heading ends it
# unless it lies deeper than the heading that decided last.
!fenced && /^#+ / {
  match($0, /^#+/)
  title = substr($0, RLENGTH + 2)
  if (title in kept) {
    shown = 1
    level = RLENGTH
    if (title in retitled) $0 = retitled[title]
  } else if (title in dropped || RLENGTH <= level) {
    shown = 0
    level = RLENGTH
  }
}

!shown || /^!\[.*\]\(.*\)$/ { next }

/^$/ { blank = printed; next }

{
  if (blank) printf "\r\n"
  blank = 0
  printed = 1
  printf "%s\r\n", $0
}
