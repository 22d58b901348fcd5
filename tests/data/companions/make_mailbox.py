#!/usr/bin/env python3
"""Builds scripts.mbx: messages in several scripts and charsets, with inline
images, quoted "From " lines and a long body, for the .eml and PDF files.

    tests/data/companions/make_mailbox.py
page.jpg beside it is a page of a Parlune PDF rendered by pdftoppm at 8 DPI;
pattern.gif is pattern.ppm (12 x 8 pixels in five colours, written by this
script once) made an interlaced GIF with white transparent by netpbm:
    ppmtogif -interlace -transparent rgb:ff/ff/ff pattern.ppm > pattern.gif
pattern-animated.gif (written here) shows it, then the same pixels in other
colours.
The texts are this project's own.
"""
import base64, os, quopri, struct, zlib

here = os.path.dirname(os.path.abspath(__file__))

def png(width, height):
    rows = b''.join(b'\0' + bytes(v for x in range(width) for v in (x * 6 % 256, y * 8 % 256, 128))
                    for y in range(height))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))

def sep(n):
    return b'From sender%d@example.org Tue Mar  5 10:20:%02d 1996\n' % (n, n)

def b64(data):
    return base64.encodebytes(data)

latin = ('Grüße aus Köln: die Straße am Fluss ist für Fußgänger gesperrt.\n'
         'Très bien, répondit le garçon, voilà le café.\n').encode('latin-1')
japanese = ('東京の会議は来週の月曜日に開かれます。資料を準備してください。\n'
            '日本語の文章を正しく表示できるかどうかを確認します。\n')
chinese = '这是一封测试邮件，用来检查中文字符是否能够正确显示。\n'
arabic = ('مرحبا بكم في الاجتماع السنوي للجمعية.\n'
          'نرجو منكم إرسال التقارير قبل نهاية الأسبوع.\n'
          '+966 12 345 6789\n')  # no letter: right to left as the line before
long_lines = ''.join('Line %d of a long message, so that its text runs over several pages '
                     'and the page numbers show.\n' % i for i in range(1, 181))

def animated(gif):
    """The GIF's picture as the first of two frames; the second has the same
    pixels in a local colour table with the colours but white turned round,
    so that it shows other colours where the first is opaque."""
    colours = 3 * 2 ** ((gif[10] & 7) + 1)
    screen, table, rest = gif[:13], gif[13:13 + colours], gif[13 + colours:]
    control = rest[:8]  # the graphic control extension: white transparent
    frame = rest[8:-1]  # image descriptor and pixels, without the trailer
    entries = [table[i:i + 3] for i in range(0, colours, 3)]
    turned = entries[:1] + entries[2:5] + entries[1:2] + entries[5:]
    loop = b'\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'
    second = frame[:9] + bytes([frame[9] | 0x80 | (gif[10] & 7)]) + b''.join(turned) + frame[10:]
    return screen + table + loop + control + frame + control + second + b';'

messages = []
messages.append(sep(1) + b'From: Jurgen Muller <jm@example.org>\nTo: all@example.org\n'
                b'Subject: =?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=\n'
                b'Date: Tue, 5 Mar 1996 10:20:01 +0100\nMIME-Version: 1.0\n'
                b'Content-Type: text/plain; charset=ISO-8859-1\n'
                b'Content-Transfer-Encoding: quoted-printable\n\n' + quopri.encodestring(latin)
                + b'>From the river, he said.\n>>From afar, twice quoted.\n\n')
messages.append(sep(2) + b'From: =?UTF-8?B?' + base64.b64encode('山田 太郎'.encode()) +
                b'?= <taro@example.jp>\nTo: all@example.org\n'
                b'Subject: =?UTF-8?B?' + base64.b64encode('来週の会議'.encode()) + b'?=\n'
                b'Date: Wed, 6 Mar 1996 09:15:30 +0900\nMIME-Version: 1.0\n'
                b'Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: base64\n\n'
                + b64((japanese + chinese + long_lines).encode()) + b'\n')
boundary = b'=-=related-=-'
messages.append(sep(3) + b'From: Layla <layla@example.org>\nTo: all@example.org\n'
                b'Subject: =?UTF-8?B?' + base64.b64encode('الاجتماع السنوي'.encode()) + b'?=\n'
                b'Date: Thu, 7 Mar 1996 18:45:00 +0300\nMIME-Version: 1.0\n'
                b'Content-Type: multipart/related; boundary="' + boundary + b'"\n\n'
                b'--' + boundary + b'\nContent-Type: text/plain; charset=UTF-8\n'
                b'Content-Transfer-Encoding: 8bit\n\n' + arabic.encode() + b'\n'
                b'--' + boundary + b'\nContent-Type: image/png\nContent-Disposition: inline; filename="gradient.png"\n'
                b'Content-Transfer-Encoding: base64\n\n' + b64(png(40, 30)) +
                b'--' + boundary + b'\nContent-Type: image/jpeg\nContent-Disposition: inline; filename="page.jpg"\n'
                b'Content-Transfer-Encoding: base64\n\n' + b64(open(os.path.join(here, 'page.jpg'), 'rb').read()) +
                b'--' + boundary + b'\nContent-Type: image/gif\nContent-Disposition: inline; filename="pattern.gif"\n'
                b'Content-Transfer-Encoding: base64\n\n' + b64(open(os.path.join(here, 'pattern.gif'), 'rb').read()) +
                b'--' + boundary + b'--\n\n')
data = b''.join(messages)
open(os.path.join(here, 'pattern-animated.gif'), 'wb').write(
    animated(open(os.path.join(here, 'pattern.gif'), 'rb').read()))
open(os.path.join(here, 'scripts.mbx'), 'wb').write(data)
open(os.path.join(here, 'scripts-crlf.mbx'), 'wb').write(data.replace(b'\n', b'\r\n'))
