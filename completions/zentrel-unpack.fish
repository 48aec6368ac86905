# fish completion for zentrel-unpack: one line for each option of `zentrel-unpack --help` (a test holds
# the two to each other). The cache is a file, which fish offers by default; patterns are the user's own.
complete -c zentrel-unpack -s l -d 'List the entries and write nothing'
complete -c zentrel-unpack -s t -d 'Test that every entry can be read; write nothing'
complete -c zentrel-unpack -s d -x -a '(__fish_complete_directories (commandline -ct))' -d 'Extract into this folder'
complete -c zentrel-unpack -s o -d 'Overwrite files that exist'
complete -c zentrel-unpack -s n -d 'Never overwrite; leave existing files alone'
complete -c zentrel-unpack -l json -d 'Print a manifest of the entries as JSON'
complete -c zentrel-unpack -l help -d 'Show the help'
complete -c zentrel-unpack -l version -d 'Show the version'
