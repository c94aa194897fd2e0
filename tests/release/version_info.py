#!/usr/bin/env python3
"""version_info.py EXE

Prints the version-information resource (RT_VERSION) of a PE file, read
straight from its bytes, as Explorer would find it:

    language 1036
    fixed-file 1.0.0.0
    fixed-product 1.0.0.0
    strings 040C04B0
    string 040C04B0 CompanyName=zorvak
    ...
    translation 040C 1200

Prints nothing when the file has no such resource; exits 1 when the file
is not a PE image or the resource is malformed.
"""
import sys

from pe_resources import Malformed, print_resource, unpack

RT_VERSION = 16


def align(offset):
    return (offset + 3) & ~3


def read_block(data, offset):
    """One VS_VERSIONINFO-shaped block: (key, value bytes, children, end)."""
    length, value_length, kind = unpack("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise Malformed(f"block at {offset:#x} of length {length}")
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise Malformed("unterminated key")
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = align(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_start:value_start + value_size]
    children = []
    child = align(value_start + value_size)
    while child < end:
        block = read_block(data, child)
        children.append(block)
        child = align(block[3])
    return key, value, children, end


def text_of(value):
    return value.decode("utf-16-le").split("\0", 1)[0]


def describe(language, data):
    key, fixed, children, _ = read_block(data, 0)
    if key != "VS_VERSION_INFO":
        raise Malformed(f"root key {key!r}")
    lines = [f"language {language}"]
    if len(fixed) >= 52:
        signature, _, file_ms, file_ls, product_ms, product_ls = unpack("<6I", fixed, 0)
        if signature != 0xFEEF04BD:
            raise Malformed("bad VS_FIXEDFILEINFO signature")
        for name, ms, ls in (("fixed-file", file_ms, file_ls), ("fixed-product", product_ms, product_ls)):
            lines.append(f"{name} {ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
    for child_key, _, grandchildren, _ in children:
        if child_key == "StringFileInfo":
            for table, _, strings, _ in grandchildren:
                lines.append(f"strings {table}")
                for name, value, _, _ in strings:
                    lines.append(f"string {table} {name}={text_of(value)}")
        elif child_key == "VarFileInfo":
            for var, value, _, _ in grandchildren:
                if var == "Translation":
                    for i in range(0, len(value) - 3, 4):
                        lang, codepage = unpack("<HH", value, i)
                        lines.append(f"translation {lang:04X} {codepage}")
    return lines


if __name__ == "__main__":
    sys.exit(print_resource(__doc__.strip().splitlines()[0], RT_VERSION, None, describe,
                            "the version resource"))
