# Sourced by the checks that hold something to a program's --help (its manual page, its completions).
# `help_options PROGRAM` prints the options that its --help lists, one a line, sorted: every line that
# starts with two spaces and a dash names one, or several separated by ", ". A Windows program's CR LF
# line ends are taken as line feeds.
help_options() {
  "$1" --help | tr -d '\r' | sed -n 's/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' | tr -d ',' | tr ' ' '\n' | sort -u
}
