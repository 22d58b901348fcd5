#!/usr/bin/env python3
"""Writes one mailbox holding a single huge MIME message, a piece at a time.

    bench/huge_mime_mailbox.py KIND PATH [SCALE]

KIND: parts    a text body and base64 attachments of 150, 100 and 50 MB
               (300 MB), the text filling the message up to 1 GB;
      qp       a 300 MB quoted-printable text body;
      oneline  a text body of one 1 GB line.
SCALE (default 1.0) multiplies every size, for a quick try.
"""
import base64, os, sys

MB = 1024 * 1024
kind, path = sys.argv[1], sys.argv[2]
scale = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0


def size(mb):
    return int(mb * MB * scale)


def header(out, content_type, extra=b''):
    out.write(b'From sender@example.org Tue Mar  5 10:20:00 1996\n'
              b'From: Sender <sender@example.org>\n'
              b'To: Reader <reader@example.org>\n'
              b'Subject: huge message\n'
              b'Date: Tue, 5 Mar 1996 10:20:00 +0000\n'
              b'MIME-Version: 1.0\n' + content_type + extra + b'\n')


def text_lines(out, total):
    line = b'The quick brown fox jumps over the lazy dog, line after line of text.\n'
    block = line * (MB // len(line))
    written = 0
    while written + len(block) <= total:
        out.write(block)
        written += len(block)
    out.write(line * ((total - written) // len(line)))


def base64_part(out, name, total):
    out.write(b'--b\nContent-Type: application/octet-stream; name="%s"\n'
              b'Content-Transfer-Encoding: base64\n'
              b'Content-Disposition: attachment; filename="%s"\n\n' % (name, name))
    left = total
    piece = 57 * 16384  # whole base64 lines
    seed = 0
    while left > 0:
        n = min(piece, left)
        data = (bytes(range(256)) * (n // 256 + 1))[:n]
        data = bytes((b + seed) & 0xFF for b in data[:64]) + data[64:]
        seed += 1
        out.write(base64.encodebytes(data))
        left -= n


with open(path, 'wb') as out:
    if kind == 'parts':
        header(out, b'Content-Type: multipart/mixed; boundary="b"\n')
        out.write(b'--b\nContent-Type: text/plain; charset=us-ascii\n\n')
        text_lines(out, size(1024) - size(300) * 4 // 3 - 4096)
        for name, mb in ((b'first.bin', 150), (b'second.bin', 100), (b'third.bin', 50)):
            base64_part(out, name, size(mb))
        out.write(b'--b--\n')
    elif kind == 'qp':
        header(out, b'Content-Type: text/plain; charset=iso-8859-1\n',
               b'Content-Transfer-Encoding: quoted-printable\n')
        line = b'Gr=FC=DFe aus K=F6ln, caf=E9 cr=E8me br=FBl=E9e, na=EFve =E0 la carte =\n'
        line += b'and the rest of the sentence in plain words.\n'
        out.write(line * (size(300) // len(line)))
    elif kind == 'oneline':
        header(out, b'Content-Type: text/plain; charset=us-ascii\n')
        chunk = b'one endless line of words without an end ' * 25000
        left = size(1024)
        while left > 0:
            out.write(chunk[:left])
            left -= min(left, len(chunk))
        out.write(b'\n')
    else:
        sys.exit('unknown kind ' + kind)
