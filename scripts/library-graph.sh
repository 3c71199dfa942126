#!/usr/bin/env bash
# Shows how our libraries link each other, from CMake's own graph of a configured build, and fails when
# the graph has a cycle.
#   scripts/library-graph.sh [BUILD_DIR]     (default: build; configured with the GUI for the whole graph)
# Prints each stravio_* library in layers (a library's layer is one above the highest layer it links),
# with the libraries it links directly. stravio_options, the flags every target carries, is left out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [[ ! -f $build/CMakeCache.txt ]]; then
    echo "library-graph.sh: $build is not a configured build" >&2
    exit 2
fi
dot_dir=$(mktemp -d)
trap 'rm -rf "$dot_dir"' EXIT
cmake --graphviz="$dot_dir/graph.dot" "$build" >/dev/null

python3 - "$dot_dir/graph.dot" <<'EOF'
import re
import sys

# CMake draws libraries as octagons (static, shared, module), pentagons (interface) and hexagons (object);
# programs as eggs.
LIBRARY_SHAPES = {"octagon", "doubleoctagon", "tripleoctagon", "pentagon", "hexagon"}
names = {}
libraries = set()
edges = set()
for line in open(sys.argv[1]):
    node = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)",\s*shape\s*=\s*(\w+)', line)
    if node:
        names[node.group(1)] = node.group(2)
        if node.group(3) in LIBRARY_SHAPES:
            libraries.add(node.group(2))
        continue
    edge = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
    if edge:
        edges.add((edge.group(1), edge.group(2)))

def ours(name):
    return name in libraries and name.startswith("stravio_") and name != "stravio_options"

links = {name: set() for name in names.values() if ours(name)}
for source, target in edges:
    a, b = names[source], names[target]
    if ours(a) and ours(b):
        links[a].add(b)

# Kahn's sort from the bottom: a library is placed once everything it links is placed.
layer = {}
pending = dict((name, set(deps)) for name, deps in links.items())
while pending:
    ready = sorted(name for name, deps in pending.items() if deps <= layer.keys())
    if not ready:
        print("CYCLE: these libraries are in a cycle or link one:")
        for name in sorted(pending):
            print(f"  {name} -> {', '.join(sorted(pending[name] - layer.keys()))}")
        sys.exit(1)
    for name in ready:
        layer[name] = 1 + max((layer[dep] for dep in links[name]), default=-1)
        del pending[name]

for level in range(max(layer.values(), default=-1) + 1):
    print(f"layer {level}:")
    for name in sorted(n for n in layer if layer[n] == level):
        deps = ", ".join(sorted(links[name])) or "-"
        print(f"  {name:28} -> {deps}")
print(f"{len(layer)} libraries, {sum(len(d) for d in links.values())} links, no cycle")
EOF
