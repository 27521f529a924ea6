"""Scans the files a call left behind (logs, tap logs; text or binary) for what they must not
hold: a whole IPv4 address of the call, and the SRTP keys; and lists the error lines of the
logs that a list of allowed ones does not cover.

An address counts when a run of digits and dots (starting and ending with a digit, as long as it
goes) is exactly the dotted quad: "127.0.0.2" is found, the masked "127.**.**.2" and the longer
"127.0.0.23" are not. With `any_address` every run that reads as an IPv4 address counts.

A key counts when any 8 bytes in a row of one of the 30-byte master keys (16 key bytes, then 14
salt bytes, in the order the hosts hand them over) appear as raw bytes, as hex (either case,
bytes optionally apart by spaces, colons, commas, dashes or a 0x), or in base64 (standard or
URL-safe alphabet). Base64 packs 3 bytes into 4 characters from wherever the encoding starts, so
8 key bytes inside a longer encoding always leave 6 of them aligned: every 6-byte run of a key,
as its 8 characters, is looked for.
"""

import base64
import ipaddress
import os
import re

_RUN = 8  # key bytes in a row that count as a leak
_B64_RUN = 6  # bytes of such a run that base64 always shows whole
# A dotted quad that is a whole run of digits and dots (no digit or digit-dot next to it).
_ADDRESS = re.compile(rb"(?<![0-9])(?<![0-9]\.)[0-9]{1,3}(?:\.[0-9]{1,3}){3}(?![0-9])(?!\.[0-9])")
# Hex text of at least a run's bytes: pairs of digits, each maybe after 0x, maybe apart.
_HEX_TEXT = re.compile(rb"(?:(?:0[xX])?[0-9a-fA-F]{2}[ \t:,\-]{0,2}){%d,}" % _RUN)
_NOT_DIGIT = re.compile(rb"0[xX]|[^0-9a-fA-F]")


def _key_bytes(key):
    return bytes.fromhex(key) if isinstance(key, str) else bytes(key)


def _runs(keys, size):
    """{bytes: label} of every run of `size` bytes of every key."""
    runs = {}
    for n, key in enumerate(_key_bytes(k) for k in keys):
        for at in range(0, max(len(key) - size, 0) + 1):
            runs.setdefault(key[at : at + size], "key %d bytes %d..%d" % (n, at, at + size - 1))
    return runs


def _find_all(data, needle):
    at = data.find(needle)
    while at >= 0:
        yield at
        at = data.find(needle, at + 1)


def key_hits(data, keys):
    """(offset, what) of every key run in `data`: raw, hex (the offset of the hex text) and
    base64."""
    runs = _runs(keys, _RUN)
    hits = [(at, label + " (raw)") for run, label in runs.items() for at in _find_all(data, run)]
    for m in _HEX_TEXT.finditer(data):
        digits = _NOT_DIGIT.sub(b"", m.group())
        for shift in (0, 1):  # a key may start on either digit of unseparated text
            text = digits[shift:]
            decoded = bytes.fromhex(text[: len(text) // 2 * 2].decode())
            for i in range(len(decoded) - _RUN + 1):
                if decoded[i : i + _RUN] in runs:
                    hits.append((m.start(), runs[decoded[i : i + _RUN]] + " (hex)"))
    for run, label in _runs(keys, _B64_RUN).items():
        for text in {base64.b64encode(run), base64.urlsafe_b64encode(run)}:
            hits += [(at, label + " (base64)") for at in _find_all(data, text)]
    return hits


def _files(folders):
    for folder in folders:
        if os.path.isfile(folder) or not os.path.isdir(folder):
            yield folder  # a missing one is reported unreadable
            continue
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                yield os.path.join(root, name)


def _contents(folders):
    """(path, bytes, None) of each file under `folders`, or (path, None, why) for a file that
    cannot be read."""
    for path in _files(folders):
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            yield path, None, "unreadable: %s" % e
            continue
        yield path, data, None


def scan(folders, addresses=(), keys=(), any_address=False):
    """The hits in every file under `folders` (files may be named too): dicts with file, offset
    (of the first byte) and what (the address, or which run of which key in which form)."""
    wanted = {a.encode() for a in addresses}
    hits = []
    for path, data, why in _contents(folders):
        if data is None:
            hits.append({"file": path, "offset": -1, "what": why})
            continue
        for m in _ADDRESS.finditer(data):
            text = m.group()
            if text in wanted or (any_address and _is_ipv4(text)):
                hits.append({"file": path, "offset": m.start(), "what": "address " + text.decode()})
        for at, what in key_hits(data, keys):
            hits.append({"file": path, "offset": at, "what": what})
    return hits


def _is_ipv4(text):
    try:
        ipaddress.IPv4Address(text.decode())
        return True
    except ValueError:
        return False


def check_logs(folders, addresses=(), keys=(), any_address=False, listed=20):
    """(ok, findings): one finding per hit (the first `listed`, then their count)."""
    hits = scan(folders, addresses, keys, any_address)
    findings = ["%s @%d: %s" % (h["file"], h["offset"], h["what"]) for h in hits[:listed]]
    if len(hits) > listed:
        findings.append("... %d hits in all" % len(hits))
    return not hits, findings


# The level field of a log line: "[time][P:pid/T:tid][Err][module][file:line function]text".
_ERROR_LINE = re.compile(rb"^\[[^]]*\]\[P:\d+/T:\d+\]\[Err\](.*)$", re.M)


def error_lines(folders, allowed=()):
    """(file, line) of every error line in the files under `folders` whose part after "[Err]"
    (module, source place, text) no pattern of `allowed` matches whole; an unreadable file is
    one such line."""
    patterns = [re.compile(p) for p in allowed]
    found = []
    for path, data, why in _contents(folders):
        if data is None:
            found.append((path, why))
            continue
        for m in _ERROR_LINE.finditer(data):
            rest = m.group(1).rstrip(b"\r").decode("utf-8", "replace")
            if not any(p.fullmatch(rest) for p in patterns):
                found.append((path, m.group(0).rstrip(b"\r").decode("utf-8", "replace")))
    return found


def check_error_lines(folders, allowed=(), known=(), listed=20):
    """(ok, findings, noted): one finding per error line that no pattern of `allowed` or
    `known` covers, after its file's last three path parts (the first `listed`, then their
    count); `noted` likewise for the lines of `known` (faults known and reported, which do not
    fail the check)."""
    found = error_lines(folders, allowed)
    marks = [re.compile(p) for p in known]
    rest = [f for f in found if not any(m.search(f[1]) for m in marks)]
    return not rest, _listing(rest, listed), _listing([f for f in found if f not in rest], listed)


def _listing(found, listed):
    lines = ["%s: %s" % (os.path.join(*os.fspath(path).split(os.sep)[-3:]), line)
             for path, line in found[:listed]]
    if len(found) > listed:
        lines.append("... %d lines in all" % len(found))
    return lines
