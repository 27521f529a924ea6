"""Plain INI files and what Python's configparser reads from them, for the INI test.

Usage: ini_oracle.py OUT_DIR COUNT
Writes OUT_DIR/plain<N>.ini and prints, per file, a line "S<TAB>file<TAB>sections..." with
the sections in file order, then one line "K<TAB>file<TAB>section<TAB>key<TAB>value" per key.
Plain files keep to what both readers take the same way: no indented lines, unique names,
"=" as the only delimiter, and inline comments only after a space (" ;").
"""
import configparser
import os
import random
import sys

out_dir, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(77)
WORD = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-/"


def word(lo=1, hi=10):
    return "".join(rng.choice(WORD) for _ in range(rng.randint(lo, hi)))


def value():
    kind = rng.randrange(6)
    if kind == 0:
        return ""
    if kind == 1:
        return " ".join(word() for _ in range(rng.randint(2, 4)))
    if kind == 2:
        return word() + "=" + word()          # a second "=" belongs to the value
    if kind == 3:
        return word() + ";" + word()          # ";" without a space before: no comment
    return word(1, 30)


for n in range(count):
    eol = rng.choice(["\n", "\r\n"])
    lines = []
    used = set()
    for _ in range(rng.randint(1, 6)):
        name = word(1, 12)
        if name.lower() in used:
            continue
        used.add(name.lower())
        lines.append(f"[{name}]" + rng.choice(["", "  ", " ;section note"]))
        keys = set()
        for _ in range(rng.randint(0, 8)):
            r = rng.randrange(10)
            if r == 0:
                lines.append(rng.choice(["#", ";"]) + " " + word(0, 20))
                continue
            if r == 1:
                lines.append("")
                continue
            k = word(1, 12)
            if k.lower() in keys:
                continue
            keys.add(k.lower())
            sep = rng.choice(["=", " = ", "= ", " =\t"])
            v = value()
            line = k + sep + v
            # After a bare ";" in the value our reader sees no comment at all (configparser
            # still strips a later " ;"), so such values carry none here.
            if ";" not in v and rng.randrange(4) == 0:
                line += " ;" + word(0, 15)
            lines.append(line)
    path = os.path.join(out_dir, f"plain{n}.ini")
    with open(path, "w", newline="") as f:
        f.write(eol.join(lines) + (eol if rng.randrange(3) else ""))

    cp = configparser.ConfigParser(delimiters=("=",), comment_prefixes=("#", ";"),
                                   inline_comment_prefixes=(";",), interpolation=None,
                                   strict=True, empty_lines_in_values=False,
                                   default_section="\x00none")
    with open(path, newline="") as f:
        cp.read_file(f)
    print("S\t" + path + "\t" + "\t".join(cp.sections()))
    for s in cp.sections():
        for k, v in cp.items(s):
            print(f"K\t{path}\t{s}\t{k}\t{v}")
