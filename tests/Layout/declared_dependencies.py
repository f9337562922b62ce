#!/usr/bin/env python3
"""Fails when a module's CMake dependencies differ from the modules it includes.

A module is a folder right below src/ with a CMakeLists.txt. Its declared
dependencies are the `bc_<Module>` targets named in that file (comments aside);
its include arrows are those include_cycles.py computes. Each module must declare
exactly the modules it includes: an include of a module not declared is
"undeclared", a declared module never included is "unused". Every mismatch is
printed with the include line behind it, and the exit status is 1.

Usage: declared_dependencies.py [project folder]   (default: the project this script lies in)
"""
import pathlib
import re
import sys

from include_cycles import arrows

TARGET = re.compile(r"\bbc_(\w+)")
COMMENT = re.compile(r"#.*")


def declared(module_dir):
    text = COMMENT.sub("", (module_dir / "CMakeLists.txt").read_text(errors="replace"))
    # bc_module / bc_tests are the functions, not targets.
    return {name for name in TARGET.findall(text) if name not in {"module", "tests", module_dir.name}}


def mismatches(src):
    graph = arrows(src)
    found = []
    for module in sorted(graph):
        if not (src / module / "CMakeLists.txt").is_file():
            continue
        deps = declared(src / module)
        for other in sorted(set(graph[module]) - deps):
            found.append(f"undeclared: {module} includes {other} ({graph[module][other]}) without bc_{other}")
        for other in sorted(deps - set(graph[module])):
            found.append(f"unused: {module} declares bc_{other} and includes nothing of it")
    return found


def main():
    project = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = mismatches(project / "src")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
