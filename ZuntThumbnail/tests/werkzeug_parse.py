"""Parses a multipart/form-data body with Werkzeug's parser, independently of the receiver under
test. Arguments: the body file, and the Content-Type and Content-Length its request announced.
Prints one line per part, in order: "field <name> <hex value>" or "file <name> <filename> <hex
content>" ("-" for empty), and last "length <announced> <received>" when the two differ."""

import io
import sys

from werkzeug.formparser import parse_form_data


def hexed(data):
    return data.hex() or "-"


def main():
    body = open(sys.argv[1], "rb").read()
    announced = sys.argv[3]
    environ = {
        "REQUEST_METHOD": "POST",
        "CONTENT_TYPE": sys.argv[2],
        "CONTENT_LENGTH": announced,
        "wsgi.input": io.BytesIO(body),
    }
    _, form, files = parse_form_data(environ)
    for name, value in form.items(multi=True):
        print("field", hexed(name.encode()), hexed(value.encode()))
    for name, storage in files.items(multi=True):
        print("file", hexed(name.encode()), hexed(storage.filename.encode()), hexed(storage.read()))
    if announced != str(len(body)):
        print("length", announced, len(body))


if __name__ == "__main__":
    main()
