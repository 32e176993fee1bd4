#!/usr/bin/env python3
"""Writes the seed corpus of the font fuzzer: small pieces of the two embedded math fonts.

Usage: make_corpus.py LATIN_MODERN_MATH.otf STIX_TWO_MATH.otf OUT_DIR
Seeds stay small (a few tens of KB) so the corpus can be committed.
"""
import random
import struct
import sys


def tables(data):
    count = struct.unpack('>H', data[4:6])[0]
    out = {}
    for i in range(count):
        rec = data[12 + 16 * i:28 + 16 * i]
        tag = rec[:4].decode('latin-1')
        offset, length = struct.unpack('>II', rec[8:16])
        out[tag] = data[offset:offset + length]
    return out


def sfnt(version, chosen):
    header = struct.pack('>IHHHH', version, len(chosen), 0, 0, 0)
    directory = b''
    body = b''
    offset = 12 + 16 * len(chosen)
    for tag, blob in chosen:
        directory += tag.encode('latin-1') + struct.pack('>III', 0, offset + len(body), len(blob))
        body += blob + b'\0' * (-len(blob) % 4)
    return header + directory + body


def main():
    lm, stix, out = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
    rng = random.Random(20261231)
    seeds = {}
    for name, data in (('lm', lm), ('stix', stix)):
        t = tables(data)
        # The layout tables without outlines: MATH and GSUB are self-contained.
        seeds[name + '-math-gsub.otf'] = sfnt(0x4F54544F, [(k, t[k]) for k in ('GDEF', 'GSUB', 'MATH', 'head', 'hhea', 'maxp')])
        seeds[name + '-prefix-2k.otf'] = data[:2048]
        seeds[name + '-prefix-400.otf'] = data[:400]
        prefix = bytearray(data[:24576])
        for _ in range(4):
            prefix[rng.randrange(len(prefix))] ^= 1 << rng.randrange(8)
        seeds[name + '-prefix-24k-flipped.otf'] = bytes(prefix)
    for file, blob in seeds.items():
        with open(f'{out}/{file}', 'wb') as f:
            f.write(blob)


if __name__ == '__main__':
    main()
