"""Writes a test archive from a JSON description read on standard input.

{"format": "tar.gz" | "zip", "output": path,
 "members": [{"name": text, "type": "file" | "dir" | "symlink" | "hardlink",
              "data": base64, "target": text, "mode": integer}]}

Names are written exactly as given, unsafe ones included, which the archive
programs themselves refuse to produce.
"""
import base64
import io
import json
import sys
import tarfile
import zipfile

TAR_TYPES = {"file": tarfile.REGTYPE, "dir": tarfile.DIRTYPE,
             "symlink": tarfile.SYMTYPE, "hardlink": tarfile.LNKTYPE}
ZIP_TYPES = {"file": 0o100000, "dir": 0o040000, "symlink": 0o120000}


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
    info.compress_type = zipfile.ZIP_DEFLATED
    mode = member.get("mode", 0o755 if member["type"] == "dir" else 0o644)
    info.external_attr = (ZIP_TYPES[member["type"]] | mode) << 16
    data = data_of(member)
    if member["type"] == "symlink":
        data = member["target"].encode()
    archive.writestr(info, data)


def main():
    spec = json.load(sys.stdin)
    if spec["format"] == "zip":
        with zipfile.ZipFile(spec["output"], "w") as archive:
            for member in spec["members"]:
                add_zip_member(archive, member)
    else:
        with tarfile.open(spec["output"], "w:gz", format=tarfile.GNU_FORMAT) as archive:
            for member in spec["members"]:
                add_tar_member(archive, member)


main()
