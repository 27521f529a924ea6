"""Address texts with the verdict of Python's ipaddress, for the address parser test.

Prints one line per text: kind (4 or 6), class, text, oracle, ours.
  class "agree": the parser must give what ipaddress gives.
  any other class names a deliberate difference of our parser; "ours" then states what it
  must give.
oracle/ours: "-" for invalid, else the address bytes in hex (IPv4 in text order), followed by
"/port" when a port is expected.
"""
import ipaddress
import random
import re
import sys

rng = random.Random(20240611)


def v4_oracle(text):
    try:
        return ipaddress.IPv4Address(text).packed.hex()
    except ValueError:
        return "-"


def v6_oracle(text):
    try:
        return ipaddress.IPv6Address(text).packed.hex()
    except ValueError:
        return "-"


def emit(kind, cls, text, oracle, ours):
    assert "\t" not in text and "\n" not in text
    print(f"{kind}\t{cls}\t{text}\t{oracle}\t{ours}")


# ---- IPv4 ----------------------------------------------------------------------------

def v4_leading_zero(text):
    """Decimal fields with leading zeros: ipaddress refuses them, we read them as decimal."""
    fields = text.split(".")
    if len(fields) != 4 or not all(re.fullmatch(r"[0-9]{1,5}", p) for p in fields):
        return None
    if not any(len(p) > 1 and p[0] == "0" for p in fields):
        return None
    vals = [int(p, 10) for p in fields]
    return bytes(vals).hex() if all(v <= 255 for v in vals) else "-"


def add_v4(text):
    oracle = v4_oracle(text)
    lz = v4_leading_zero(text)
    if lz is not None:
        emit(4, "leading-zero-is-decimal", text, oracle, lz)
    else:
        emit(4, "agree", text, oracle, oracle)


def rand_v4():
    return ".".join(str(rng.randrange(256)) for _ in range(4))


V4_NOISE = "0123456789.:x -+a/"

for t in ["0.0.0.0", "255.255.255.255", "127.0.0.1", "192.168.0.1", "256.0.0.1", "1.2.3",
          "1.2.3.4.5", "1.2.3.4 ", " 1.2.3.4", "1..2.3", "", ".", "1.2.3.", "999.1.1.1",
          "65537.0.0.1", "1.2.3.4x", "-1.2.3.4", "+1.2.3.4", "1.2.3.-4"]:
    add_v4(t)
for _ in range(400):
    t = rand_v4()
    op = rng.randrange(5)
    if op == 1:
        i = rng.randrange(len(t))
        t = t[:i] + t[i + 1:]
    elif op == 2:
        i = rng.randrange(len(t) + 1)
        t = t[:i] + rng.choice(V4_NOISE.replace(":", "")) + t[i:]
    elif op == 3:
        fields = t.split(".")
        fields[rng.randrange(4)] = str(rng.randrange(256, 100000))
        t = ".".join(fields)
    if ":" in t or "x" in t:
        continue
    add_v4(t)

# Deliberate differences with a stated result of ours.
for t, ours in [("0x7f.0.0.1", "7f000001"), ("0X0A.0x0.0.0xff", "0a0000ff"),
                ("1.2.3.4:8080", "01020304/8080"), ("1.2.3.4:0x50", "01020304/80"),
                ("1.2.3.4:65535", "01020304/65535"), ("1.2.3.4:70000", "-"),
                ("1.2.3.4:", "-"), ("1.2.3.4:-1", "-"), ("0x.1.2.3", "-")]:
    emit(4, "hex-fields-and-ports", t, v4_oracle(t), ours)

# ---- IPv6 ----------------------------------------------------------------------------

def groups_text(groups, style):
    if style == 0:
        return ":".join(f"{g:04x}" for g in groups)
    if style == 1:
        return ":".join(f"{g:x}" for g in groups)
    return ":".join(f"{g:X}" for g in groups)


def compress(groups, start, length, style):
    """Writes groups[start:start+length] as '::'."""
    head = groups_text(groups[:start], style) if start else ""
    tail = groups_text(groups[start + length:], style) if start + length < 8 else ""
    return head + "::" + tail


def rand_groups():
    g = [rng.choice([0, 0, rng.randrange(1 << 16), rng.randrange(16), rng.randrange(256)])
         for _ in range(8)]
    return g


def add_v6(text, cls="agree", ours=None):
    oracle = v6_oracle(text)
    emit(6, cls, text, oracle, oracle if ours is None else ours)


for t in ["::", "::1", "1::", "1:2:3:4:5:6:7:8", "fe80::1:2", "1:2:3", "12345::1", "1:::2",
          "1::2::3", ":1:2:3:4:5:6:7", "1:2:3:4:5:6:7:", "g::1", "::ffff:192.168.1.1",
          "::ffff:10.0.0.1", "", ":", ":::"]:
    add_v6(t)

for _ in range(500):
    g = rand_groups()
    style = rng.randrange(3)
    op = rng.randrange(6)
    if op == 0:
        t = groups_text(g, style)
    elif op == 1:
        t = str(ipaddress.IPv6Address(bytes(b for x in g for b in x.to_bytes(2, "big"))))
    elif op == 2:
        zeros = [i for i in range(8) if g[i] == 0]
        if not zeros:
            continue
        s = rng.choice(zeros)
        n = 1
        while s + n < 8 and g[s + n] == 0:
            n += 1
        t = compress(g, s, rng.randrange(1, n + 1), style)
    elif op == 3:
        t = groups_text(g, style)
        i = rng.randrange(len(t))
        t = t[:i] + rng.choice("gG z-") + t[i:]
    elif op == 4:
        t = groups_text(g[:rng.randrange(1, 8)], style)
    else:
        # Eight groups and ":port": ipaddress sees nine groups, we read a port.
        port = rng.randrange(1 << 16)
        t = groups_text(g, style) + f":{port}"
        add_v6(t, "port-after-eight-groups",
               bytes(b for x in g for b in x.to_bytes(2, "big")).hex() + f"/{port}")
        continue
    add_v6(t)

# IPv4-mapped forms whose first IPv4 field has two or three digits read as we read them.
for _ in range(60):
    a = [rng.randrange(10, 256)] + [rng.randrange(256) for _ in range(3)]
    t = "::ffff:" + ".".join(map(str, a))
    add_v6(t)

# Deliberate differences, each with what we give.
diffs = [
    # A one-digit first IPv4 field does not begin a tail: read as a group, the "." is refused.
    ("tail-needs-two-digit-first-field", "::ffff:1.2.3.4", "-"),
    ("tail-needs-two-digit-first-field", "::ffff:0.0.0.0", "-"),
    # A tail is read only after "::" (or ":::" or a first sequence ending in ".").
    ("tail-only-after-double-colon", "1:2:3:4:5:6:10.1.2.3", "-"),
    ("tail-only-after-double-colon", "::10.1.2.3", "-"),
    ("tail-only-after-double-colon", "64:ff9b::10.1.2.3", "-"),
    ("three-colons-before-tail", ":::10.1.2.3", "0000000000000000000000000a010203"),
    # "::" may stand for no group at all when both sides hold eight together.
    ("double-colon-may-be-empty", "1:2:3:4::5:6:7:8", "00010002000300040005000600070008"),
    ("double-colon-may-be-empty", "::1:2:3:4:5:6:7:8", "00010002000300040005000600070008"),
    # Groups on both sides that do not fit the address are refused (not overlapped).
    ("overlong-sides-refused", "1:2:3:4:5::6:7:8:9", "-"),
    ("overlong-sides-refused", "1:2:3:4:5:6::7:10.1.2.3", "-"),
    # Brackets and a port.
    ("brackets-and-port", "[::1]:443", "00000000000000000000000000000001/443"),
    ("brackets-and-port", "[fe80::1]", "fe800000000000000000000000000001"),
    ("brackets-and-port", "[::]:80", "00000000000000000000000000000000/80"),
    ("brackets-and-port", "[::1]:70000", "-"),
    ("brackets-and-port", "[::1]:", "-"),
]
for cls, t, ours in diffs:
    add_v6(t, cls, ours)
