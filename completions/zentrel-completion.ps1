# Tab completion of the options of zentrel-inspect and zentrel-unpack in PowerShell. Load it with
#   . .\zentrel-completion.ps1
# in a session, or add that line, with the folder of this file, to your $PROFILE. A word that starts with
# - completes to an option; any other word to a file, as PowerShell does by itself.
$ZentrelOptions = @{
  'zentrel-inspect' = @('--json', '--entries', '--header', '--plan', '--check', '--csv', '--csv=spreadsheet', '--csv=exact', '--ndjson', '--diff', '--data', '--stat', '-q', '--quiet', '--html', '--help', '--version')
  'zentrel-unpack' = @('-l', '--list', '-t', '--test', '-p', '--to-stdout', '-d', '--directory', '-o', '--overwrite', '-n', '--never-overwrite', '-x', '--exclude', '-q', '--quiet', '--partial', '--json', '-h', '--help', '--version')
}
Register-ArgumentCompleter -Native -CommandName zentrel-inspect, zentrel-inspect.exe, zentrel-unpack, zentrel-unpack.exe -ScriptBlock {
  param($wordToComplete, $commandAst, $cursorPosition)
  if (-not $wordToComplete.StartsWith('-')) { return }
  $program = [IO.Path]::GetFileNameWithoutExtension($commandAst.CommandElements[0].Extent.Text)
  $ZentrelOptions[$program] | Where-Object { $_.StartsWith($wordToComplete) } | ForEach-Object {
    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterName', $_)
  }
}
