#!/usr/bin/env python3
"""Reads zelvo.exe's Windows resources and PE header back from the built file.

Usage: check_resources.py ZELVO_EXE OBJDUMP
The resources are extracted with icoutils' wrestool; the header is read with
the toolchain's objdump. Nothing here trusts the resource script itself.
"""

import re
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

EXE = ""
OBJDUMP = ""

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


def extract(resource_type, raw=True):
    command = ["wrestool", "-x", f"--type={resource_type}", EXE]
    if raw:
        command.insert(2, "--raw")
    data = subprocess.run(command, check=True, capture_output=True).stdout
    if not data:
        raise AssertionError(f"zelvo.exe holds no resource of type {resource_type}")
    return data


def header_fields():
    text = subprocess.run([OBJDUMP, "-p", EXE], check=True, capture_output=True, text=True).stdout
    return {m.group(1): m.group(2) for m in re.finditer(r"^(\w+)\s+([0-9a-fA-F]+)", text, re.MULTILINE)}


def parse_version_node(data, offset=0):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, is_text, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    is_text = value_type == 1
    value_size = value_length * 2 if is_text else value_length  # text lengths count UTF-16 units
    value = data[position:position + value_size]
    position = (position + value_size + 3) & ~3
    children = []
    while position < end:
        child, child_end = parse_version_node(data, position)
        children.append(child)
        position = (child_end + 3) & ~3
    return (key, value, is_text, children), end


def text_value(value):
    return value.decode("utf-16-le").rstrip("\0")


class ExecutableHeader(unittest.TestCase):
    def test_gui_subsystem_and_default_main_stack(self):
        fields = header_fields()
        self.assertEqual(int(fields["Subsystem"], 16), 2, "IMAGE_SUBSYSTEM_WINDOWS_GUI")
        self.assertEqual(int(fields["SizeOfStackReserve"], 16), 1024 * 1024)


class ResourceTable(unittest.TestCase):
    def test_every_resource_is_language_neutral(self):
        listing = subprocess.run(["wrestool", "-l", EXE], check=True, capture_output=True, text=True).stdout
        languages = re.findall(r"--language=(\d+)", listing)
        self.assertTrue(languages, "zelvo.exe holds no resources")
        self.assertEqual(set(languages), {"0"})


class ApplicationIcon(unittest.TestCase):
    def test_group_holds_six_png_images_of_the_expected_sizes(self):
        ico = extract(RT_GROUP_ICON, raw=False)  # wrestool rebuilds the group as an .ico file
        reserved, kind, count = struct.unpack_from("<HHH", ico, 0)
        self.assertEqual((reserved, kind), (0, 1))
        sizes = []
        for index in range(count):
            width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * index)
            width, height = width or 256, height or 256
            self.assertEqual(width, height)
            self.assertEqual(bits, 32, f"{width}px image")
            self.assertEqual(ico[offset:offset + 8], PNG_SIGNATURE, f"{width}px image")
            sizes.append(width)
        self.assertEqual(sorted(sizes), [16, 24, 32, 48, 64, 256])


class VersionBlock(unittest.TestCase):
    def setUp(self):
        (self.key, self.fixed, _, self.children), _ = parse_version_node(extract(RT_VERSION))

    def test_fixed_file_and_product_version_are_0_1_0_0(self):
        self.assertEqual(self.key, "VS_VERSION_INFO")
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", self.fixed)
        self.assertEqual(signature, VS_FIXEDFILEINFO_SIGNATURE)
        self.assertEqual((file_ms, file_ls), (0x00000001, 0x00000000))
        self.assertEqual((product_ms, product_ls), (0x00000001, 0x00000000))

    def test_texts_are_language_neutral_unicode_with_the_product_values(self):
        blocks = {child[0]: child for child in self.children}
        (table_key, _, _, strings), = blocks["StringFileInfo"][3]
        self.assertEqual(table_key, "000004b0")
        values = {key: text_value(value) for key, value, _, _ in strings}
        self.assertEqual(values, {
            "CompanyName": "quorbel",
            "FileDescription": "Zelvo",
            "FileVersion": "0.1.0",
            "ProductName": "Zelvo",
            "ProductVersion": "0.1.0",
        })
        (translation_key, translation, _, _), = blocks["VarFileInfo"][3]
        self.assertEqual(translation_key, "Translation")
        self.assertEqual(struct.unpack("<HH", translation), (0x0000, 1200))


class Manifest(unittest.TestCase):
    def test_only_entry_selects_common_controls_6(self):
        namespace = "{urn:schemas-microsoft-com:asm.v1}"
        root = ElementTree.fromstring(extract(RT_MANIFEST))
        self.assertEqual(root.tag, namespace + "assembly")
        self.assertEqual([child.tag for child in root], [namespace + "dependency"])
        dependent = list(root[0])
        self.assertEqual([child.tag for child in dependent], [namespace + "dependentAssembly"])
        identities = list(dependent[0])
        self.assertEqual(len(identities), 1)
        identity = identities[0].attrib
        self.assertEqual(identity["type"], "win32")
        self.assertEqual(identity["name"], "Microsoft.Windows.Common-Controls")
        self.assertEqual(identity["version"], "6.0.0.0")
        self.assertEqual(identity["publicKeyToken"], "6595b64144ccf1df")


if __name__ == "__main__":
    EXE, OBJDUMP = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
