# fish completion for zentrel-hdr: one line for each option of `zentrel-hdr --help` (a test holds the two
# to each other). The cache and the output are files, which fish offers by default.
complete -c zentrel-hdr -l help -s h -d 'Show the help'
complete -c zentrel-hdr -l version -d 'Show the version'
