#!/usr/bin/env python3
"""Fails when the modules under src/ include each other in a cycle.

A module is a folder right below src/. A line `#include "Other/…"` in any file of
module A is an arrow from A to Other (when src/Other exists). The arrows must form
no loop: for each group of modules that reach each other, one shortest loop is
printed with the include line behind every arrow, and the exit status is 1.

Usage: include_cycles.py [project folder]   (default: the project this script lies in)
"""
import collections
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"')
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def arrows(src):
    """Module -> {included module: the first include line behind the arrow}."""
    graph = {}
    for module in sorted(p for p in src.iterdir() if p.is_dir()):
        targets = graph.setdefault(module.name, {})
        for path in sorted(module.rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                other = match.group(1)
                if other != module.name and (src / other).is_dir():
                    targets.setdefault(other, f"{path.relative_to(src.parent)}:{number}")
    return graph


def groups(graph):
    """The groups of two or more modules that reach each other (Tarjan, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for root in sorted(graph):
        if root in index:
            continue
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        work = [(root, iter(sorted(graph[root])))]
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    found.append(sorted(group))
    return found


def shortest_loop(graph, group):
    """One shortest loop from the group's first module back to it."""
    members = set(group)
    start = group[0]
    came_from = {start: None}
    queue = collections.deque([start])
    while queue:
        node = queue.popleft()
        for target in sorted(graph[node]):
            if target == start:
                loop = []
                while node is not None:
                    loop.append(node)
                    node = came_from[node]
                return list(reversed(loop)) + [start]
            if target in members and target not in came_from:
                came_from[target] = node
                queue.append(target)
    return group + [start]  # not reached: every member of a group lies on a loop


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent.parent
    src = root / "src"
    if not src.is_dir():
        print(f"include cycles: no src folder in {root}", file=sys.stderr)
        return 2
    graph = arrows(src)
    found = groups(graph)
    for group in found:
        loop = shortest_loop(graph, group)
        print("include cycle: " + " -> ".join(loop))
        for a, b in zip(loop, loop[1:]):
            print(f"  {a} -> {b}: {graph[a][b]}")
    if not found:
        print(f"no include cycle among the {len(graph)} modules of {src}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
