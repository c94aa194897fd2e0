"""The resources of a PE file, read straight from its bytes (no Windows API,
no objdump), for the release checks beside this file."""
import struct
import sys


class Malformed(Exception):
    pass


def unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise Malformed(f"read past the end at {offset:#x}")
    return struct.unpack_from(fmt, data, offset)


def resource_section(image):
    """The resource directory's RVA, and a function mapping RVAs to offsets."""
    if image[:2] != b"MZ":
        raise Malformed("no MZ header")
    (pe,) = unpack("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise Malformed("no PE signature")
    sections, optional_size = unpack("<2xH12xH2x", image, pe + 4)
    optional = pe + 24
    (magic,) = unpack("<H", image, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, _ = unpack("<II", image, directories + 2 * 8)
    table = [unpack("<8xIIII", image, optional + optional_size + i * 40) for i in range(sections)]

    def offset_of(rva):
        for virtual_size, virtual_address, raw_size, raw_pointer in table:
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                return raw_pointer + rva - virtual_address
        raise Malformed(f"RVA {rva:#x} in no section")

    return rsrc_rva, offset_of


def directory_entries(image, base, directory):
    named, ids = unpack("<12xHH", image, base + directory)
    for i in range(named + ids):
        name, target = unpack("<II", image, base + directory + 16 + i * 8)
        yield name, target


def find_resource(image, type_id, name_id=None):
    """(language, bytes) of the first resource of that numeric type (and
    numeric name, when given), or None when the file has none."""
    rsrc_rva, offset_of = resource_section(image)
    if rsrc_rva == 0:
        return None
    base = offset_of(rsrc_rva)
    for found_type, names in directory_entries(image, base, 0):
        if found_type != type_id or not names & 0x80000000:
            continue
        for name, languages in directory_entries(image, base, names & 0x7FFFFFFF):
            if name_id is not None and name != name_id:
                continue
            for language, leaf in directory_entries(image, base, languages & 0x7FFFFFFF):
                data_rva, size = unpack("<II", image, base + leaf)
                start = offset_of(data_rva)
                return language, image[start:start + size]
    return None


def print_resource(usage, type_id, name_id, describe, what, unreadable=()):
    """The whole of a script that prints describe(language, bytes), a list of
    lines, for one resource of the PE file named on its command line: nothing
    when the file lacks it; exit status 1 when the file or the resource (any
    of the unreadable exceptions) cannot be read, 2 for a wrong call."""
    if len(sys.argv) != 2:
        print(usage, file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], "rb") as file:
            image = file.read()
        found = find_resource(image, type_id, name_id)
        if found:
            print("\n".join(describe(*found)))
    except (OSError, Malformed, *unreadable) as failure:
        print(f"cannot read {what}: {failure}", file=sys.stderr)
        return 1
    return 0
