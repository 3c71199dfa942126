#!/usr/bin/env python3
"""Lists every function of our C and C++ sources that is longer than a limit (default 60 lines).

    scripts/long-functions.py [--limit N] [TREE]

TREE is a checkout of the project (default: this one); its files tracked by git are read, so build
trees and node_modules are left out (outside a git checkout, such as an unpacked git archive, every
file but those under build*/, node_modules/ and hidden folders). A function's length runs from the line of its name to the line
of its closing brace. Prints one line per function, longest first: lines, file:line, name; then the
count.

The scan is plain brace matching, not a compiler: comments, string and character literals and
preprocessor lines are blanked first, then at namespace and class scope a brace that follows a
parameter list (with its qualifiers, or a constructor's initializer list) opens a function body.
Lambdas and local classes count as part of the function they sit in.
"""
import argparse
import os
import re
import subprocess
import sys

EXTENSIONS = (".c", ".cpp", ".h")
SCOPE_KEYWORDS = {"namespace", "class", "struct", "union", "extern"}
CONTROL_KEYWORDS = {"if", "for", "while", "switch", "catch", "do", "else", "try", "return"}


def blank(text):
    """The text with comments, literals and preprocessor lines turned into spaces, newlines kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c == '"':
            raw = re.search(r'(?:^|[^\w])(?:u8|u|U|L)?R$', text[max(0, i - 3):i])
            if raw:
                delim = re.match(r'"([^(\s]*)\(', text[i:])
                if delim:
                    close = ")" + delim.group(1) + '"'
                    end = text.find(close, i)
                    end = n if end < 0 else end + len(close)
                    out.append(re.sub(r"[^\n]", " ", text[i:end]))
                    i = end
                    continue
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
            continue
        if c == "'":
            # A digit separator (1'000) is no literal.
            token = re.search(r"[\w.]+$", text[max(0, i - 40):i])
            if token and token.group(0)[0].isdigit():
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.]*|::|->|\S")


def tokens(text):
    line = 1
    pos = 0
    for match in TOKEN.finditer(text):
        line += text.count("\n", pos, match.start())
        pos = match.start()
        yield match.group(0), line


def skip_group(toks, i, open_, close):
    """Index after the group that opens at toks[i]."""
    depth = 0
    while i < len(toks):
        if toks[i][0] == open_:
            depth += 1
        elif toks[i][0] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def top_level_parens(head):
    """(index of the first top-level '(', index of the last top-level ')') in a statement's tokens."""
    first = last = None
    depth = 0
    for k, (tok, _) in enumerate(head):
        if tok == "(":
            if depth == 0 and first is None:
                first = k
            depth += 1
        elif tok == ")":
            depth -= 1
            if depth == 0:
                last = k
    return first, last


def qualified_tail(words, k):
    """The qualified name that ends at words[k] (Class::Name, ~Name), read backwards."""
    parts = []
    while k >= 0 and (re.match(r"\w", words[k]) or words[k] == "~"):
        parts.append(words[k])
        if words[k] != "~" and k >= 1 and words[k - 1] == "~":
            k -= 1
            continue
        if k >= 2 and words[k - 1] == "::":
            parts.append("::")
            k -= 2
            continue
        break
    return "".join(reversed(parts))


def function_name(head, first):
    """The name before the parameter list: Class::Name, operator==, or a macro with its arguments."""
    words = [tok for tok, _ in head]
    before = words[:first]
    if "operator" in before[-4:]:
        k = len(before) - 1 - before[::-1].index("operator")
        symbol = "".join(before[k + 1:]) or "()"
        owner = qualified_tail(before, k - 2) + "::" if k >= 2 and before[k - 1] == "::" else ""
        return owner + "operator" + symbol
    k = first - 1
    if before and before[-1] == ">":
        # Name<Args>( of a specialisation: the name before the arguments.
        depth = 0
        while k >= 0:
            depth += {">": 1, "<": -1}.get(before[k], 0)
            if depth == 0:
                break
            k -= 1
        k -= 1
    name = qualified_tail(before, k)
    if re.fullmatch(r"[A-Z][A-Z0-9_]{2,}", name):
        _, last = top_level_parens(head)
        args = " ".join(words[first + 1:last]).replace(" ,", ",")
        name = f"{name}({args})"
    return name or "?"


QUALIFIERS = {"const", "noexcept", "override", "final", "volatile", "&", "&&", "mutable", "->", "::", "<", ">", "*",
              ",", "(", ")", "requires", "try"}


def is_function_head(head):
    """The index of the parameter list's '(' when the statement so far is a function's head, else None."""
    first, last = top_level_parens(head)
    if first is None or last is None or head[0][0] in CONTROL_KEYWORDS:
        return None
    before = [tok for tok, _ in head[:first]]
    if not before or "=" in before or before[-1] == "]":
        return None
    rest = [tok for tok, _ in head[last + 1:]]
    # After the parameters: qualifiers, a trailing return type, or a constructor's initializer list.
    if rest and rest[0] == ":":
        return first
    if all(tok in QUALIFIERS or re.match(r"\w", tok) for tok in rest):
        return first
    return None


def scan(text):
    toks = list(tokens(blank(text)))
    found = []
    scopes = []  # names of the namespaces and classes we are in (None for an unnamed one)
    head = []
    i = 0
    while i < len(toks):
        tok, line = toks[i]
        if tok == ";":
            head = []
            i += 1
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            head = []
            i += 1
            continue
        if tok == "{":
            words = [t for t, _ in head]
            first = is_function_head(head)
            in_init_list = first is not None and ":" in words[top_level_parens(head)[1] + 1:]
            if in_init_list and words and words[-1] not in (")", "}"):
                # A member initialised with braces in a constructor's initializer list.
                end = skip_group(toks, i, "{", "}")
                head.extend(toks[i:end])
                i = end
                continue
            if first is not None:
                end = skip_group(toks, i, "{", "}")
                name = function_name(head, first)
                outer = [s for s in scopes if s]
                if outer and "::" not in name and not re.match(r"[A-Z_]+\(", name):
                    name = "::".join(outer + [name])
                start = head[first - 1][1] if first >= 1 else line
                found.append((toks[end - 1][1] - start + 1, start, name))
                head = []
                i = end
                continue
            if any(w in SCOPE_KEYWORDS for w in words) and "(" not in words and "=" not in words:
                base = words.index(":") if ":" in words else len(words)
                named = [w for w in words[:base] if re.match(r"\w", w) and w not in SCOPE_KEYWORDS and w != "final"]
                scopes.append(named[-1] if named and words[0] != "extern" else None)
                head = []
                i += 1
                continue
            # An enum body, a braced initializer, an array: part of the statement.
            end = skip_group(toks, i, "{", "}")
            head.extend(toks[i:end])
            i = end
            continue
        if tok in ("public", "private", "protected") and i + 1 < len(toks) and toks[i + 1][0] == ":":
            head = []
            i += 2
            continue
        head.append((tok, line))
        i += 1
    return found


def tracked_files(tree):
    try:
        listing = subprocess.run(["git", "-C", tree, "ls-files", "-z"], check=True, capture_output=True,
                                 text=True).stdout.split("\0")
    except (subprocess.CalledProcessError, FileNotFoundError):
        listing = []
        for folder, dirs, files in os.walk(tree):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d != "node_modules"]
            listing += [os.path.relpath(os.path.join(folder, f), tree) for f in files]
    return sorted(f for f in listing if f.endswith(EXTENSIONS))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--limit", type=int, default=60)
    parser.add_argument("tree", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    long_ones = []
    for path in tracked_files(args.tree):
        with open(os.path.join(args.tree, path), encoding="utf-8", errors="replace") as source:
            for length, line, name in scan(source.read()):
                if length > args.limit:
                    long_ones.append((length, f"{path}:{line}", name))
    long_ones.sort(key=lambda f: (-f[0], f[1]))
    for length, where, name in long_ones:
        print(f"{length:5}  {where:50} {name}")
    print(f"{len(long_ones)} functions over {args.limit} lines")


if __name__ == "__main__":
    sys.exit(main())
