#!/usr/bin/env python3
"""run-from-swap.py EXE | run-from-swap.py --checksum EXE

Sets IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP (0x0400) and
IMAGE_FILE_NET_RUN_FROM_SWAP (0x0800) in the Characteristics of a PE file's
COFF header, in place, after linking: GNU ld has no switch for them. With
them, Windows copies the image to the page file before it runs it from a
removable drive or a share, so that a page read after the medium has gone
(a stick pulled, a network lost) cannot crash the program half-way.

A checksum that the linker set is set again for the new header; a zero one
stays zero. The linker's checksum is first computed here from the file as
it came: a file whose checksum this computation does not give is left as it
is, with an error, rather than given a checksum of another algorithm.

--checksum prints the checksum the header holds and the one the file's
bytes give, as two hexadecimal numbers, and changes nothing.
"""
import struct
import sys

REMOVABLE_RUN_FROM_SWAP = 0x0400
NET_RUN_FROM_SWAP = 0x0800


class NotPe(Exception):
    pass


def header_offsets(data):
    """(offset of Characteristics, offset of CheckSum) in the file."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        raise NotPe("not a Windows program (no MZ header)")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 24 + 68 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        raise NotPe("no PE header")
    optional = pe + 24
    # Characteristics: the last field of the 20-byte COFF header; CheckSum
    # lies at the same offset of the optional header in PE32 and PE32+.
    return pe + 4 + 18, optional + 64


def pe_checksum(data, checksum_at):
    """Windows' image checksum (ImageHlp's CheckSumMappedFile): the file as
    16-bit words, the checksum field taken as zero, added with the carries
    folded back in, plus the file's length."""
    words = bytearray(data)
    words[checksum_at:checksum_at + 4] = b"\0\0\0\0"
    if len(words) % 2:
        words.append(0)
    total = 0
    for (word,) in struct.iter_unpack("<H", words):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(arguments):
    checksum_only = arguments[:1] == ["--checksum"]
    if checksum_only:
        arguments = arguments[1:]
    if len(arguments) != 1:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    path = arguments[0]
    with open(path, "rb") as file:
        data = bytearray(file.read())
    try:
        characteristics_at, checksum_at = header_offsets(data)
    except NotPe as error:
        print(f"{path}: {error}", file=sys.stderr)
        return 1
    stored = struct.unpack_from("<I", data, checksum_at)[0]
    if checksum_only:
        print(f"{stored:08x} {pe_checksum(data, checksum_at):08x}")
        return 0
    if stored and stored != pe_checksum(data, checksum_at):
        print(f"{path}: its checksum {stored:08x} is not the one its bytes give; left as it is",
              file=sys.stderr)
        return 1
    characteristics = struct.unpack_from("<H", data, characteristics_at)[0]
    characteristics |= REMOVABLE_RUN_FROM_SWAP | NET_RUN_FROM_SWAP
    struct.pack_into("<H", data, characteristics_at, characteristics)
    if stored:
        struct.pack_into("<I", data, checksum_at, pe_checksum(data, checksum_at))
    with open(path, "r+b") as file:
        file.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
