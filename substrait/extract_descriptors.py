"""Write the Substrait message definitions shipped in the `substrait-protobuf`
wheel as a serialized FileDescriptorSet, for protoc's --descriptor_set_in.

The wheel holds generated `*_pb2.py` modules, each of which embeds its
FileDescriptorProto as the bytes literal passed to `AddSerializedFile(...)`.
The modules are read with `ast`, never imported, so the protobuf runtime
installed next to them (and its version check) plays no part.

usage: extract_descriptors.py EXPECTED_VERSION OUTPUT_FILE
"""

from __future__ import annotations

import ast
import importlib.metadata
import pathlib
import sys

MODULES = (
    "substrait/type_pb2.py",
    "substrait/extensions/extensions_pb2.py",
    "substrait/algebra_pb2.py",
    "substrait/plan_pb2.py",
)


def fail(message: str) -> None:
    sys.stderr.write(f"extract_descriptors: {message}\n")
    sys.exit(1)


def serialized_file(source: str, name: str) -> bytes:
    """The single bytes literal handed to AddSerializedFile in `source`."""
    found = []
    for node in ast.walk(ast.parse(source, filename=name)):
        if (
            isinstance(node, ast.Call)
            and isinstance(node.func, ast.Attribute)
            and node.func.attr == "AddSerializedFile"
            and len(node.args) == 1
            and isinstance(node.args[0], ast.Constant)
            and isinstance(node.args[0].value, bytes)
        ):
            found.append(node.args[0].value)
    if len(found) != 1:
        fail(f"{name}: expected one AddSerializedFile(b'...') call, found {len(found)}")
    return found[0]


def varint(value: int) -> bytes:
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def main(argv: list[str]) -> None:
    if len(argv) != 3:
        fail("usage: extract_descriptors.py EXPECTED_VERSION OUTPUT_FILE")
    expected, output = argv[1], pathlib.Path(argv[2])
    try:
        dist = importlib.metadata.distribution("substrait-protobuf")
    except importlib.metadata.PackageNotFoundError:
        fail("the Python package substrait-protobuf is not installed "
             f"(pip install substrait-protobuf=={expected})")
    if dist.version != expected:
        fail(f"substrait-protobuf {dist.version} is installed, but the build is "
             f"pinned to {expected} (pip install substrait-protobuf=={expected})")

    files = {str(f): f for f in dist.files or ()}
    descriptor_set = bytearray()
    for module in MODULES:
        if module not in files:
            fail(f"{module} is missing from substrait-protobuf {dist.version}")
        path = pathlib.Path(dist.locate_file(files[module]))
        blob = serialized_file(path.read_text(encoding="utf-8"), module)
        # FileDescriptorSet.file: field 1, length-delimited.
        descriptor_set += b"\x0a" + varint(len(blob)) + blob
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(bytes(descriptor_set))


if __name__ == "__main__":
    main(sys.argv)
