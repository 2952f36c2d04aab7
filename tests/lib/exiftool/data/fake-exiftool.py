"""Speaks exiftool's stay-open protocol for the tests, badly on request.

FAKE_EXIFTOOL_MODE: "crlf" answers with CRLF line ends; "wrong-id" echoes a
wrong id on standard output for the first command; "hang" never answers;
"exit" ends normally at the first command without answering.
"""
import os
import sys

mode = os.environ.get("FAKE_EXIFTOOL_MODE", "crlf")
out = sys.stdout.buffer
err = sys.stderr.buffer
arguments = []
answered = 0


def option(name):
    if name in arguments:
        return arguments[arguments.index(name) + 1].encode()
    return None


def answer():
    global answered
    await_out = option("-echo1")
    if mode == "wrong-id" and answered == 0:
        await_out = b"{await9999999999}"
    out.write(b"noise before the marker\r\n" + await_out + b"\r\n")
    err.write(option("-echo2") + b"\n")
    out.write(b"first line\r\nsecond line " + arguments[0].encode() + b"\r\n")
    if option("-echo3") is not None:
        out.write(option("-echo3") + b"\r\n")
    err.write(b"a warning\r\n" + option("-echo4") + b"\r\n")
    out.write(b"{ready}\r\n")
    out.flush()
    err.flush()
    answered += 1


for raw in sys.stdin.buffer:
    line = raw.decode().rstrip("\n")
    if line != "-execute":
        arguments.append(line)
        if arguments[-2:] == ["-stay_open", "false"]:
            sys.exit(0)
        continue
    if mode == "exit":
        sys.exit(0)
    if mode != "hang":
        answer()
    arguments = []
