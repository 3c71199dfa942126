#!/usr/bin/python3
"""Reads every HTML file of some installed Debian packages with `stravio dump --json` and with html5lib, and
compares the links each finds: anchors with an address and a text, outside headings, by address and text.

Usage: compare_anchors.py STRAVIO PACKAGE...   (exit 1 when a goal is missed or a package is missing)
"""
import collections
import concurrent.futures
import json
import os
import subprocess
import sys

import html5lib

HEADINGS = {"h1", "h2", "h3", "h4", "h5", "h6"}
GOAL_AGREEMENT = 99.99  # per cent of all anchors found by either reader
GOAL_PAGE_LOSS = 1.0  # per cent of a page's anchors that ours may miss


def normal_text(text):
    # Line breaks count as one blank each (the reader folds them so), and so does a no-break space (the
    # reader reads "&nbsp;" as a blank, as link files always have); the ends are trimmed of blanks and
    # controls only.
    text = text.replace("\r\n", "\n").replace("\r", "\n").replace("\n", " ").replace("\u00a0", " ")
    return text.strip("".join(chr(c) for c in range(33)))


def normal_address(url):
    return url.replace("\r\n", "\n").replace("\r", "\n")


def theirs(path):
    with open(path, "rb") as f:
        document = html5lib.parse(f.read(), treebuilder="etree", namespaceHTMLElements=False)
    found = []
    # Iterative walk: (element, inside a heading).
    stack = [(document, False)]
    while stack:
        element, in_heading = stack.pop()
        tag = element.tag if isinstance(element.tag, str) else ""
        in_heading = in_heading or tag in HEADINGS
        if tag == "a" and not in_heading:
            href = element.get("href", "")
            text = normal_text("".join(element.itertext()))
            if href and text:
                found.append((normal_address(href), text))
        for child in reversed(list(element)):
            stack.append((child, in_heading))
    return found


def ours(stravio, path):
    result = subprocess.run([stravio, "dump", "--json", path], capture_output=True, check=False)
    if result.returncode != 0:
        # A file with no links at all is refused as a link file; it has no anchors to compare.
        return None
    found = []
    stack = list(json.loads(result.stdout.decode("utf-8")))
    while stack:
        node = stack.pop()
        if not node["folder"] and node["url"]:
            found.append((normal_address(node["url"]), normal_text(node["title"])))
        stack.extend(node["children"])
    return found


def compare(stravio, path):
    mine = ours(stravio, path)
    other = theirs(path)
    if mine is None:
        mine = []
    a, b = collections.Counter(mine), collections.Counter(other)
    agreed = sum((a & b).values())
    return path, len(mine), len(other), agreed, list((a - b).elements())[:3], list((b - a).elements())[:3]


def html_files(package):
    listing = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=False)
    if listing.returncode != 0:
        sys.exit(f"package {package} is not installed")
    return sorted(p for p in listing.stdout.split("\n") if p.endswith((".html", ".htm")) and os.path.isfile(p))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    stravio, packages = sys.argv[1], sys.argv[2:]
    files = [f for p in packages for f in html_files(p)]
    total_ours = total_theirs = total_agreed = 0
    worst = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=4) as pool:
        for path, mine, other, agreed, extra, missing in pool.map(compare, [stravio] * len(files), files):
            total_ours += mine
            total_theirs += other
            total_agreed += agreed
            lost = other - agreed
            if mine != agreed or other != agreed:
                worst.append((lost * 100.0 / other if other else 0.0, path, mine, other, agreed, extra, missing))
    union = total_ours + total_theirs - total_agreed
    agreement = 100.0 * total_agreed / union if union else 100.0
    worst.sort(reverse=True)
    for share, path, mine, other, agreed, extra, missing in worst[:15]:
        print(f"  {share:6.2f} % lost  {path}: ours {mine}, html5lib {other}, agreed {agreed}")
        for item in extra:
            print(f"      only ours:     {item!r}")
        for item in missing:
            print(f"      only html5lib: {item!r}")
    worst_loss = worst[0][0] if worst else 0.0
    print(f"{len(files)} files of {', '.join(packages)}")
    print(f"anchors: ours {total_ours}, html5lib {total_theirs}, agreed {total_agreed} ({agreement:.3f} %)")
    print(f"pages that differ: {len(worst)}; largest share of a page's anchors lost: {worst_loss:.2f} %")
    met = agreement >= GOAL_AGREEMENT and worst_loss <= GOAL_PAGE_LOSS
    print(f"goal: at least {GOAL_AGREEMENT} % agreed and no page losing more than {GOAL_PAGE_LOSS} %: "
          + ("met" if met else "MISSED"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
