#!/usr/bin/env python3
# Text from outside (paths, file, branch and remote names, git's messages) is drawn as plain text,
# never as markup: Qt's Label and Text read a text that looks like markup as markup unless told
# otherwise. So every Label, Text and TextEdit of the screens states its text format, and only the
# few whose markup the product writes itself, with nothing from outside in it, state another than
# plain. Prints each one that breaks the rule and fails.
import pathlib
import re
import sys

# (file name, objectName) of the texts whose markup the product writes.
PRODUCT_MARKUP = {("CleanupReviewPane.qml", "removalNote")}

DECLARATION = re.compile(r"(?<![\w.])(Label|Text|TextEdit)\s*\{")


def top_level(body):
    """The text of a block's own lines, without its child objects."""
    depth, kept = 0, []
    for char in body:
        if char == "{":
            depth += 1
        elif char == "}":
            depth -= 1
        elif depth == 0:
            kept.append(char)
    return "".join(kept)


def declarations(source):
    for match in DECLARATION.finditer(source):
        line_start = source.rfind("\n", 0, match.start()) + 1
        before = source[line_start:match.start()]
        if "//" in before or '"' in before:
            continue
        depth, end = 0, len(source)
        for index in range(match.end() - 1, len(source)):
            if source[index] == "{":
                depth += 1
            elif source[index] == "}":
                depth -= 1
                if depth == 0:
                    end = index
                    break
        yield source.count("\n", 0, match.start()) + 1, top_level(source[match.end():end])


def main(src):
    failures = []
    for path in sorted(pathlib.Path(src).rglob("*.qml")):
        for line, body in declarations(path.read_text(encoding="utf-8")):
            format_match = re.search(r"(?:^|[\s;])textFormat\s*:\s*([\w.]+)", body)
            name_match = re.search(r"(?:^|[\s;])objectName\s*:\s*\"([^\"]*)\"", body)
            name = name_match.group(1) if name_match else ""
            where = f"{path.relative_to(src)}:{line}"
            if not format_match:
                failures.append(f"{where}: no textFormat (a name with tags would be drawn as markup)")
            elif not format_match.group(1).endswith(".PlainText") and (path.name, name) not in PRODUCT_MARKUP:
                failures.append(f"{where}: {format_match.group(1)} where only plain text may be drawn")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
