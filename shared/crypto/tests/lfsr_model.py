#!/usr/bin/env python3
"""A model of the credential record's stream cipher, written from its description rather than
from CLfsrCipher.cpp, that writes the known answers LfsrCipherTests.cpp checks the C++ against.

    python3 lfsr_model.py > LfsrCipherVectors.inc

The design values are CLfsrCipher.h's: every record ever written depends on them, so they are
copied here on purpose and a change to either side makes the vectors fail.
"""

BUILT_IN_KEY = b"{A3F90B14-D6C8-4E71-9A5B-F2E0C7D3B918}"
FALLBACK_KEY = b"TivaroSealKey2005"
KEY_LENGTH = 12
# start, feedback, mask, set
DESIGN = {
    "a": (0x6A09E667, 0x00400007, 0x7FFFFFFF, 0x80000000),
    "b": (0xBB67AE85, 0x000000AF, 0x7FFFFFFF, 0x80000000),
    "c": (0x3C6EF372, 0xC0000401, 0x7FFFFFFF, 0x80000000),
}


class Register:
    def __init__(self, name, value):
        self.start, self.feedback, self.mask, self.set = DESIGN[name]
        self.value = value if value != 0 else self.start

    def step(self):
        """One shift; the output bit is the bit that left."""
        if self.value & 1:
            self.value = self.set | ((self.value ^ self.feedback) >> 1)
            return 1
        self.value = (self.value >> 1) & self.mask
        return 0


class Model:
    def __init__(self, key):
        working = bytearray(key if key else FALLBACK_KEY)
        i = 0
        while len(working) < KEY_LENGTH:
            working.append(working[i])
            i += 1
        words = [int.from_bytes(working[n : n + 4], "big") for n in (0, 4, 8)]
        self.a = Register("a", words[0])
        self.b = Register("b", words[1])
        self.c = Register("c", words[2])

    def key_byte(self):
        out_b = self.b.value & 1
        out_c = self.c.value & 1
        k = 0
        for _ in range(8):
            if self.a.step():
                out_b = self.b.step()
            else:
                out_c = self.c.step()
            k = (k << 1) | (out_b ^ out_c)
        return k

    def crypt(self, text):
        out = bytearray()
        for x in text:
            k = self.key_byte()
            out.append(x if x == k else x ^ k)
        return bytes(out)


def key_stream(key, n):
    model = Model(key)
    return bytes(model.key_byte() for _ in range(n))


def cases():
    every_byte = bytes(range(1, 256))
    # A text each of whose bytes is its own key-stream byte (a zero one replaced, as no text
    # byte is zero): the cipher must leave it exactly as it is.
    own_stream = bytes(k if k else 0x5A for k in key_stream(b"key", 64))
    return [
        ("the fallback for an empty key", b"", b"password"),
        ("one character, repeated to twelve", b"x", b"password"),
        ("five characters: abcdeabcdeab", b"abcde", b"password"),
        ("twelve characters exactly", b"abcdefghijkl", b"password"),
        ("the built-in key", BUILT_IN_KEY, b"member7\x18" + b"0a1b2c3d4e5f" + b"\x18secret"),
        ("A and C loaded as zero take their start values", b"\0\0\0\0abcd\0\0\0\0", b"password"),
        ("all three loaded as zero", b"\0\0\0\0", b"password"),
        ("bytes equal to their key stream stay", b"key", own_stream),
        ("a 255-byte record under the built-in key", BUILT_IN_KEY, every_byte),
        ("a 255-byte record of one byte under a short key", b"k", b"\x41" * 255),
    ]


def c_hex(data, indent):
    """Hexadecimal digits as C string literals of 64 digits a line."""
    digits = data.hex()
    if not digits:
        return '""'
    lines = [digits[n : n + 64] for n in range(0, len(digits), 64)]
    return ("\n" + " " * indent).join('"%s"' % line for line in lines)


def main():
    print("// Known answers of the record cipher, written by lfsr_model.py; do not edit by hand.")
    print("// { what, key, text, enciphered text }, the last three in hexadecimal.")
    for what, key, text in cases():
        crypted = Model(key).crypt(text)
        print('{"%s",' % what)
        for data in (key, text):
            print(" %s," % c_hex(data, 1))
        print(" %s}," % c_hex(crypted, 1))


if __name__ == "__main__":
    main()
