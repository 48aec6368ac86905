#!/usr/bin/env python3
"""Holds the README's examples to the programs: each fenced block after a line "<!-- example -->" is a
session, its lines that begin with "$ " commands and the lines after each what the command prints on
standard output. The commands run in a scratch folder that holds the source's samples/, through sh, with the
built programs first on PATH and the test build's fixture maker where the README names it; each must exit
with status 0 and print exactly its lines.

  readme_examples.py SOURCE_DIR WORK_DIR MAKE_SAMPLE_CACHE PROGRAM...
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

MARK = "<!-- example -->"
FIXTURE_MAKER = "build/test/tests/make-sample-cache"


def sessions(readme):
    """Each marked block, as its line number and a list of (command, expected output)."""
    lines = readme.split("\n")
    found = []
    for number, line in enumerate(lines):
        if line.strip() != MARK:
            continue
        start = number + 1
        if start >= len(lines) or not lines[start].startswith("```"):
            raise SystemExit(f"README.md:{number + 1}: {MARK} is not followed by a fenced block")
        end = lines.index("```", start + 1)
        steps = []
        for text in lines[start + 1:end]:
            if text.startswith("$ "):
                steps.append((text[2:], []))
            elif steps:
                steps[-1][1].append(text)
            else:
                raise SystemExit(f"README.md:{start + 1}: an example must begin with a command")
        found.append((start + 1, steps))
    return found


def main():
    source, work, fixture_maker = Path(sys.argv[1]), Path(sys.argv[2]), str(Path(sys.argv[3]).resolve())
    programs = [Path(p).resolve() for p in sys.argv[4:]]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    (work / "samples").symlink_to(source / "samples")
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env["PATH"] = os.pathsep.join([str(p.parent) for p in programs] + [env.get("PATH", "")])
    blocks = sessions((source / "README.md").read_text(encoding="utf-8"))
    failures = 0
    for line, steps in blocks:
        for command, expected in steps:
            run = command.replace(FIXTURE_MAKER, fixture_maker)
            result = subprocess.run(["sh", "-c", run], cwd=work, env=env, capture_output=True)
            printed = result.stdout.decode("utf-8", "replace").split("\n")
            if printed[-1] == "":
                printed.pop()
            if result.returncode != 0 or printed != expected:
                failures += 1
                print(f"README.md:{line}: $ {command}\n  exit status {result.returncode}, printed:")
                print("\n".join("    " + text for text in printed))
                print("  the README shows:\n" + "\n".join("    " + text for text in expected))
                print(result.stderr.decode("utf-8", "replace"))
    commands = sum(len(steps) for _, steps in blocks)
    if not commands:
        print("README.md holds no example")
        return 1
    print(f"README examples: {commands} commands in {len(blocks)} blocks, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
