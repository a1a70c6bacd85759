#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the ZIP fixtures packed with PKZIP 1.x's methods, which no tool on
the build machine writes: shrinking (method 1), reducing (methods 2 to 5) and
imploding (method 6, with and without a literal tree, 4K and 8K windows).
Each holds FILE_ID.DIZ and a stored README.TXT. The DIZ is the text of
ARJTEXT.DIZ beside this script: four times over for shrinking, so that its
codes reach 13 bits and a partial clear; for the others with a line of 300
dashes behind it, a repeat longer than the shortest length codes reach. The encoders are small and slow; what matters is that
their output is what PKZIP 1.x would accept. Check them with `unzip -t`."""
import heapq, os, struct, sys, zlib

here = os.path.dirname(os.path.abspath(__file__))


class BitWriter:
    """Bits packed from the lowest bit of each byte up, as all three methods want."""

    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, bits):
        self.acc |= value << self.n
        self.n += bits
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def data(self):
        return bytes(self.out) + (bytes([self.acc]) if self.n else b"")


# ------------------------------------------------------------------ shrinking

def shrink(data, clear_after):
    """LZW with codes of 9 to 13 bits. Code 256 is followed by 1 (the codes grow
    a bit) or 2 (partial clear: every code that is no other's prefix is freed).
    A new code (the code before + the first byte of this one) is made as the
    reader makes it, one code late; the free code taken is the lowest. Once
    `clear_after` codes have been made, the next code is sent as a literal and
    the table is partly cleared behind it, so that the code before the clear is
    never one that the clear frees."""
    w = BitWriter()
    parent, value = {}, {}          # made codes
    child = {}                      # (prefix, byte) -> code
    size, made, cleared = 9, 0, False
    prev = None
    i = 0

    search = [257]  # where the search for a free code goes on from; back to the start at a clear

    def free_code():
        c = search[0]
        while c < 8192 and c in parent:
            c += 1
        search[0] = c + 1
        return c if c < 8192 else None

    def first_byte(c):
        while c >= 257:
            c = parent[c]
        return c

    while i < len(data):
        literal_now = not cleared and made >= clear_after
        code, j = data[i], i + 1
        if not literal_now:
            while j < len(data) and (code, data[j]) in child:
                code = child[(code, data[j])]
                j += 1
        while code >= (1 << size):
            w.put(256, size)
            w.put(1, size)
            size += 1
        w.put(code, size)
        if prev is not None:
            f = free_code()
            if f is not None:
                parent[f], value[f] = prev, first_byte(code)
                child.setdefault((prev, value[f]), f)  # a code of the same string may be left by a clear
                made += 1
        prev, i = code, j
        if literal_now:
            w.put(256, size)
            w.put(2, size)
            parents = set(parent.values())
            for c in [c for c in parent if c not in parents]:
                if child.get((parent[c], value[c])) == c:
                    del child[(parent[c], value[c])]
                del parent[c], value[c]
            search[0] = 257
            cleared = True
    assert cleared and size == 13, "the text is too short to show a partial clear at 13 bits"
    return w.data()


# ------------------------------------------------------------------- reducing

DLE = 144


def lz_matches(data, window, min_len, max_len, bad=lambda length, dist: False):
    """Greedy longest matches: a list of literals (ints) and (length, distance)."""
    heads, out, i = {}, [], 0
    while i < len(data):
        best_len, best_dist = 0, 0
        key = bytes(data[i:i + min_len])
        if len(key) == min_len:
            for p in reversed(heads.get(key, [])[-256:]):
                d = i - p
                if d > window:
                    break
                n = 0
                while n < max_len and i + n < len(data) and data[p + n] == data[i + n]:
                    n += 1
                if n > best_len and not bad(n, d):
                    best_len, best_dist = n, d
        step = best_len if best_len >= min_len else 1
        out.append((best_len, best_dist) if best_len >= min_len else data[i])
        for k in range(i, i + step):
            heads.setdefault(bytes(data[k:k + min_len]), []).append(k)
        i += step
    return out


def reduce(data, factor):
    """The repeats are written as DLE, V, [more length], distance's low byte
    (a DLE of the text as DLE 0); the bytes of that are then coded by their
    follower sets: for each byte, up to 32 bytes that most often come after
    it, each by its index in that set."""
    mask = 0xFF >> factor
    stream = bytearray()

    def bad(n, d):  # V would be 0, the mark of a DLE of the text
        return (n - 3) == 0 and (d - 1) >> 8 == 0

    for m in lz_matches(data, 256 << factor, 3, mask + 255 + 3, bad):
        if isinstance(m, int):
            stream += bytes([m, 0]) if m == DLE else bytes([m])
            continue
        n, d = m[0] - 3, m[1] - 1
        if n < mask:
            stream += bytes([DLE, (d >> 8) << (8 - factor) | n, d & 0xFF])
        else:
            stream += bytes([DLE, (d >> 8) << (8 - factor) | mask, n - mask, d & 0xFF])
    counts = [dict() for _ in range(256)]
    last = 0
    for b in stream:
        counts[last][b] = counts[last].get(b, 0) + 1
        last = b
    sets = [sorted(c, key=lambda b: (-c[b], b))[:32] for c in counts]
    w = BitWriter()
    for j in range(255, -1, -1):
        w.put(len(sets[j]), 6)
        for b in sets[j]:
            w.put(b, 8)
    last = 0
    for b in stream:
        s = sets[last]
        if not s:
            w.put(b, 8)
        elif b in s:
            w.put(0, 1)
            w.put(s.index(b), max(1, (len(s) - 1).bit_length()))
        else:
            w.put(1, 1)
            w.put(b, 8)
        last = b
    return w.data()


# ------------------------------------------------------------------ imploding

def code_lengths(freq, limit=16):
    """Huffman code lengths for every symbol (each gets a code), at most `limit`."""
    freq = [f + 1 for f in freq]
    while True:
        heap = [(f, [s]) for s, f in enumerate(freq)]
        heapq.heapify(heap)
        lengths = [0] * len(freq)
        while len(heap) > 1:
            f1, s1 = heapq.heappop(heap)
            f2, s2 = heapq.heappop(heap)
            for s in s1 + s2:
                lengths[s] += 1
            heapq.heappush(heap, (f1 + f2, s1 + s2))
        if max(lengths) <= limit:
            return lengths
        freq = [(f >> 1) + 1 for f in freq]


def shannon_fano(lengths):
    """The codes, as PKWARE's note builds them from the lengths: sorted by
    length (stable), handed out from the longest down, each the one before
    plus the step of the length before. Gives the code of each symbol with
    its first bit as the highest."""
    order = sorted(range(len(lengths)), key=lambda s: lengths[s])
    codes = [0] * len(lengths)
    code, step, last = 0, 0, 0
    for s in reversed(order):
        code += step
        if lengths[s] != last:
            last = lengths[s]
            step = 1 << (16 - last)
        codes[s] = code >> (16 - lengths[s])
    assert code + step == 1 << 16, "the code is not complete"
    return codes


def tree_bytes(lengths):
    runs = []
    for n in lengths:
        if runs and runs[-1][0] == n and runs[-1][1] < 16:
            runs[-1][1] += 1
        else:
            runs.append([n, 1])
    return bytes([len(runs) - 1]) + bytes(((count - 1) << 4) | (n - 1) for n, count in runs)


def put_code(w, code, length):  # its highest bit first
    for k in range(length - 1, -1, -1):
        w.put((code >> k) & 1, 1)


def implode(data, big_window, literal_tree):
    low_bits = 7 if big_window else 6
    min_len = 3 if literal_tree else 2
    matches = lz_matches(data, 1 << (low_bits + 6), min_len, min_len + 63 + 255)
    lit, lng, dst = [0] * 256, [0] * 64, [0] * 64
    for m in matches:
        if isinstance(m, int):
            lit[m] += 1
        else:
            lng[min(m[0] - min_len, 63)] += 1
            dst[(m[1] - 1) >> low_bits] += 1
    trees = [(code_lengths(t), t) for t in ([lit] if literal_tree else []) + [lng, dst]]
    head = b"".join(tree_bytes(lengths) for lengths, _ in trees)
    codes = [(shannon_fano(lengths), lengths) for lengths, _ in trees]
    if literal_tree:
        lit_code, lng_code, dst_code = codes
    else:
        lit_code, (lng_code, dst_code) = None, codes
    w = BitWriter()
    for m in matches:
        if isinstance(m, int):
            w.put(1, 1)
            if lit_code:
                put_code(w, lit_code[0][m], lit_code[1][m])
            else:
                w.put(m, 8)
            continue
        n, d = m[0] - min_len, m[1] - 1
        w.put(0, 1)
        w.put(d & ((1 << low_bits) - 1), low_bits)
        put_code(w, dst_code[0][d >> low_bits], dst_code[1][d >> low_bits])
        put_code(w, lng_code[0][min(n, 63)], lng_code[1][min(n, 63)])
        if n >= 63:
            w.put(n - 63, 8)
    return head + w.data()


# ---------------------------------------------------------------- the archive

def zip_archive(members):
    """members: (name, text, method, flags, packed). An MS-DOS ZIP of PKZIP 1.x."""
    body, central = b"", b""
    stamp = (0x6000, 0x2B2D)  # time, date
    for name, text, method, flags, packed in members:
        n = name.encode()
        fixed = struct.pack("<HHHHHIIIHH", 10, flags, method, stamp[0], stamp[1], zlib.crc32(text),
                            len(packed), len(text), len(n), 0)
        central += b"PK\x01\x02" + struct.pack("<H", 10) + fixed + struct.pack("<HHHII", 0, 0, 0, 0x20, len(body)) + n
        body += b"PK\x03\x04" + fixed + n + packed
    return body + central + b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(members), len(members),
                                                         len(central), len(body), 0)


def main():
    base = open(os.path.join(here, "ARJTEXT.DIZ"), "rb").read()
    text = base + b"-" * 300 + b"\r\n"
    readme = (b"README.TXT", b"read me\r\n", 0, 0)
    fixtures = {"SHRUNK.ZIP": (base * 4, 1, 0, lambda t: shrink(t, 4300))}
    for factor in range(1, 5):
        fixtures["REDUCED%d.ZIP" % factor] = (text, 1 + factor, 0, lambda t, f=factor: reduce(t, f))
    for big in (False, True):
        for lit in (False, True):
            name = "IMPL%dK%d.ZIP" % (8 if big else 4, 3 if lit else 2)
            flags = (2 if big else 0) | (4 if lit else 0)
            fixtures[name] = (text, 6, flags, lambda t, b=big, l=lit: implode(t, b, l))
    for name, (diz, method, flags, pack) in fixtures.items():
        members = [("FILE_ID.DIZ", diz, method, flags, pack(diz)), (readme[0].decode(), readme[1], 0, 0, readme[1])]
        open(os.path.join(here, name), "wb").write(zip_archive(members))
        print(name, len(diz), "->", len(members[0][4]), file=sys.stderr)


if __name__ == "__main__":
    main()
