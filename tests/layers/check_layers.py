#!/usr/bin/env python3
"""Checks every include of src/ against the layer table in src/Layers.txt.

Usage: check_layers.py SRC_DIR [QT_WIDGETS_INCLUDE_DIR]
       check_layers.py --folder-cycles SRC_DIR

Prints one line for each include that reaches a layer its file may not use, or Qt Widgets
outside the ui and program layers, as "file:line: ..." and exits 1; exits 0 when there is none.

With --folder-cycles, it looks at the folders of the table instead (a file belongs to the
longest one that holds it): folders that include each other, directly or through others, are
refused even within one layer, each cycle printed with one include of every step.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
WIDGET_LAYERS = {"ui", "program"}


def read_table(path):
    layers, folders, allowed, pending = [], {}, {}, set()
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].split()
        if not line:
            continue
        if line[0] == "pending":
            if len(line) != 3:
                raise SystemExit(f"{path}:{number}: a pending line names a file and an include")
            pending.add((line[1], line[2]))
            continue
        cells = [c.split() for c in raw.split("#", 1)[0].split("|")]
        if len(cells) != 3 or len(cells[0]) != 1 or not cells[1]:
            raise SystemExit(f"{path}:{number}: a layer line is: layer | folders | the layers it may use (or -)")
        name, dirs, uses = cells[0][0], cells[1], [w for w in cells[2] if w != "-"]
        unknown = [u for u in uses if u not in layers]
        if unknown:
            raise SystemExit(f"{path}:{number}: layer {name} may use {unknown}, which are not lower layers")
        if name in layers:
            raise SystemExit(f"{path}:{number}: layer {name} has a line already")
        layers.append(name)
        for d in dirs:
            d = d.rstrip("/")
            if d in folders:
                raise SystemExit(f"{path}:{number}: folder {d} belongs to layer {folders[d]} already")
            folders[d] = name
        allowed[name] = set(uses) | {name}
    return layers, folders, allowed, pending


def layer_of(rel, folders):
    best = None
    for d, name in folders.items():
        if rel == d or rel.startswith(d + "/"):
            if best is None or len(d) > len(best[0]):
                best = (d, name)
    return best[1] if best else None


def folder_of(rel, folders):
    best = None
    for d in folders:
        if (rel == d or rel.startswith(d + "/")) and (best is None or len(d) > len(best)):
            best = d
    return best


def source_files(src):
    for root, _dirs, names in os.walk(src):
        for file_name in sorted(names):
            if file_name.endswith((".h", ".cpp")):
                path = os.path.join(root, file_name)
                yield path, os.path.relpath(path, src)


def folder_cycles(src):
    """The cycles among the table's folders, each as "a -> b -> a" with one include per step."""
    _layers, folders, _allowed, _pending = read_table(os.path.join(src, "Layers.txt"))
    edges = {}  # folder -> {folder it includes: the first include that shows it}
    for path, rel in source_files(src):
        own = folder_of(rel, folders)
        if own is None:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m or m.group(1) != '"' or not os.path.exists(os.path.join(src, m.group(2))):
                    continue
                theirs = folder_of(m.group(2), folders)
                if theirs is not None and theirs != own:
                    edges.setdefault(own, {}).setdefault(theirs, f"{rel}:{number} includes {m.group(2)}")
    # Strongly connected components (Tarjan), without recursion.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    cycles = []
    for component in sorted(found):
        # One cycle through the component's first folder: the shortest way back to it.
        members, first = set(component), component[0]
        paths, seen, queue = {first: [first]}, {first}, [first]
        cycle = None
        while queue and cycle is None:
            node = queue.pop(0)
            for nxt in sorted(edges.get(node, {})):
                if nxt not in members:
                    continue
                if nxt == first:
                    cycle = paths[node] + [first]
                    break
                if nxt not in seen:
                    seen.add(nxt)
                    paths[nxt] = paths[node] + [nxt]
                    queue.append(nxt)
        steps = "; ".join(edges[a][b] for a, b in zip(cycle, cycle[1:]))
        cycles.append(f"folder cycle {' -> '.join(cycle)}: {steps}")
    return cycles


def main_cycles(src):
    cycles = folder_cycles(os.path.abspath(src))
    for c in cycles:
        print(c)
    print(f"{len(cycles)} folder cycles")
    return 1 if cycles else 0


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    if sys.argv[1] == "--folder-cycles":
        if len(sys.argv) != 3:
            raise SystemExit(__doc__)
        return main_cycles(sys.argv[2])
    src = os.path.abspath(sys.argv[1])
    widgets_dir = sys.argv[2] if len(sys.argv) > 2 else ""
    widget_headers = set(os.listdir(widgets_dir)) if widgets_dir and os.path.isdir(widgets_dir) else set()
    layers, folders, allowed, pending = read_table(os.path.join(src, "Layers.txt"))
    problems, seen_pending, files = [], set(), 0
    for root, _dirs, names in os.walk(src):
        for file_name in sorted(names):
            if not file_name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, file_name)
            rel = os.path.relpath(path, src)
            own = layer_of(rel, folders)
            if own is None:
                problems.append(f"{rel}:1: the file lies in no layer's folder")
                continue
            files += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    bracket, target = m.groups()
                    if bracket == "<":
                        head = target.split("/", 1)
                        widget = head[0] == "QtWidgets" or (len(head) == 1 and target in widget_headers)
                        if widget and own not in WIDGET_LAYERS:
                            problems.append(f"{rel}:{number}: {own} includes Qt Widgets <{target}>")
                        continue
                    if not os.path.exists(os.path.join(src, target)):
                        continue  # generated or beside the file
                    theirs = layer_of(target, folders)
                    if theirs is None or theirs in allowed[own]:
                        continue
                    if (rel, target) in pending:
                        seen_pending.add((rel, target))
                        continue
                    problems.append(f"{rel}:{number}: {own} includes {theirs} \"{target}\"")
    for rel, target in sorted(pending - seen_pending):
        problems.append(f"Layers.txt: the pending include {rel} -> {target} is gone: remove its line")
    for p in problems:
        print(p)
    print(f"{files} files checked, {len(problems)} includes against the layer table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
