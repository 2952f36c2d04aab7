"""Writes a test archive from a JSON description read on standard input.

{"format": "tar.gz" | "zip", "output": path, "comment": base64,
 "members": [{"name": text, "type": "file" | "dir" | "symlink" | "hardlink",
              "data": base64, "target": text, "mode": integer,
              "method": "stored" | "deflated" | "bzip2" | "lzma",
              "attributes": integer, "flags": integer, "unicode_path": text}]}

ZIP only: "comment" is the archive comment; "method" the compression
(deflated by default); "attributes" the raw external attributes, in place of
the type and mode; "flags" bits added to the general purpose flags;
"unicode_path" an Info-ZIP Unicode path field that readers honouring it show
instead of the name.

Names are written exactly as given, unsafe ones included, which the archive
programs themselves refuse to produce.
"""
import base64
import io
import json
import struct
import sys
import tarfile
import zipfile
import zlib

TAR_TYPES = {"file": tarfile.REGTYPE, "dir": tarfile.DIRTYPE,
             "symlink": tarfile.SYMTYPE, "hardlink": tarfile.LNKTYPE}
ZIP_TYPES = {"file": 0o100000, "dir": 0o040000, "symlink": 0o120000}
ZIP_METHODS = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED,
               "bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}


def data_of(member):
    return base64.b64decode(member.get("data", ""))


def add_tar_member(archive, member):
    info = tarfile.TarInfo(member["name"])
    info.type = TAR_TYPES[member["type"]]
    info.mode = member.get("mode", 0o755 if member["type"] == "dir" else 0o644)
    info.linkname = member.get("target", "")
    data = data_of(member) if member["type"] == "file" else b""
    info.size = len(data)
    archive.addfile(info, io.BytesIO(data))


def add_zip_member(archive, member):
    info = zipfile.ZipInfo(member["name"], date_time=(2025, 1, 1, 0, 0, 0))
    info.create_system = 3  # Unix, so that the mode bits below count
    info.compress_type = ZIP_METHODS[member.get("method", "deflated")]
    mode = member.get("mode", 0o755 if member["type"] == "dir" else 0o644)
    info.external_attr = (ZIP_TYPES[member["type"]] | mode) << 16
    if "unicode_path" in member:
        info.extra = unicode_path_field(member["name"], member["unicode_path"])
    data = data_of(member)
    if member["type"] == "symlink":
        data = member["target"].encode()
    archive.writestr(info, data)
    # zipfile sets the flags and replaces attributes of 0 while writing; the
    # central directory is written from this record at the end, the local
    # header is patched afterwards.
    info.flag_bits |= member.get("flags", 0)
    info.external_attr = member.get("attributes", info.external_attr)
    return info


def unicode_path_field(name, path):
    # Info-ZIP's field 0x7075: version 1, CRC-32 of the plain name, UTF-8 path.
    body = struct.pack("<BI", 1, zlib.crc32(name.encode())) + path.encode()
    return struct.pack("<HH", 0x7075, len(body)) + body


def main():
    spec = json.load(sys.stdin)
    if spec["format"] == "zip":
        with zipfile.ZipFile(spec["output"], "w") as archive:
            infos = [add_zip_member(archive, member) for member in spec["members"]]
            archive.comment = base64.b64decode(spec.get("comment", ""))
        with open(spec["output"], "r+b") as output:
            for info in infos:
                output.seek(info.header_offset + 6)
                output.write(struct.pack("<H", info.flag_bits))
    else:
        with tarfile.open(spec["output"], "w:gz", format=tarfile.GNU_FORMAT) as archive:
            for member in spec["members"]:
                add_tar_member(archive, member)


main()
