#!/usr/bin/env python3
"""manifest_settings.py EXE

Prints what Windows takes from the manifest of a PE file (RT_MANIFEST 1),
read straight from its bytes, one setting a line:

    execution-level asInvoker
    ui-access false
    dpi-aware true/pm
    dpi-awareness PerMonitorV2, PerMonitor

A setting in a namespace that Windows does not read for it is not printed:
Windows ignores it too. Prints nothing when the file has no manifest 1;
exits 1 when the file is not a PE image or the manifest is not XML.
"""
import sys
import xml.etree.ElementTree as ElementTree

from pe_resources import Malformed, print_resource

RT_MANIFEST = 24
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}assembly"
# Windows reads trustInfo in either of these.
TRUST_NAMESPACES = ("urn:schemas-microsoft-com:asm.v2", "urn:schemas-microsoft-com:asm.v3")
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
DPI_AWARE = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware"
DPI_AWARENESS = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness"


def settings(manifest):
    root = ElementTree.fromstring(manifest)
    if root.tag != ASSEMBLY:
        raise Malformed(f"root element {root.tag}")
    lines = []
    for ns in TRUST_NAMESPACES:
        path = f"{{{ns}}}trustInfo/{{{ns}}}security/{{{ns}}}requestedPrivileges/{{{ns}}}requestedExecutionLevel"
        for level in root.findall(path):
            lines.append(f"execution-level {level.get('level')}")
            lines.append(f"ui-access {level.get('uiAccess', 'false')}")  # false unless said
    windows_settings = f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings"
    for name, tag in (("dpi-aware", DPI_AWARE), ("dpi-awareness", DPI_AWARENESS)):
        for element in root.findall(f"{windows_settings}/{tag}"):
            lines.append(f"{name} {(element.text or '').strip()}")
    return lines


if __name__ == "__main__":
    sys.exit(print_resource(__doc__.strip().splitlines()[0], RT_MANIFEST, 1,
                            lambda _, manifest: settings(manifest), "the manifest",
                            (ElementTree.ParseError,)))
