#!/usr/bin/env python3
"""Builds the MIME golden mailboxes from the texts in this folder's sources.

Run from the repository root with the gmime test texts in a folder:
    tests/data/mime/make_mailboxes.py GMIME_TEXTS_DIR
Each mailbox goes to tests/data/golden/<case>/input/, CR LF line ends. Beside
it, in tests/data/golden/<case>/sources/, go what this script knows the
output must hold, whatever the program makes of the mail: saved-NN.bin, the
bytes of every part to be saved, and text-NN.txt, UTF-8 texts (the decoded
bodies, subjects and senders) that must stand in the message files.
"""
import base64, os, quopri, sys

src = sys.argv[1]
root = os.path.join(os.path.dirname(__file__), '..', 'golden')

def text(name, paragraphs=1):
    data = open(os.path.join(src, name), 'rb').read()
    # the first paragraphs only: enough to show the charset, small to read
    parts = data.replace(b'\r\n', b'\n').split(b'\n\n')
    return b'\n\n'.join(parts[:paragraphs]).rstrip(b'\n') + b'\n'

def b64(data):
    enc = base64.encodebytes(data)
    return enc

def sep(n):
    return b'From sender%d@example.org Tue Mar  5 10:20:%02d 1996\n' % (n, n)

def message(n, headers, body):
    return sep(n) + b''.join(h + b'\n' for h in headers) + b'\n' + body + b'\n'

DESCRIPTIONS = {
    'mime-charsets': 'charsets, transfer encodings and encoded subjects and senders, in text output.',
    'mime-structure-html': 'alternative, HTML only, related, a forwarded message with a file, and a '
                           'reply found by its decoded subject, in HTML with threading.',
    'mime-hostile-names': 'attachments with hostile names, and a subject too long for a file name.',
    'mime-malformed': 'malformed MIME, decoded as far as it goes and the rest as it stood.',
}

def write(case, name, messages, options, parts, texts):
    d = os.path.join(root, case, 'input')
    os.makedirs(d, exist_ok=True)
    write_sources(os.path.join(root, case, 'sources'), parts, texts)
    data = b''.join(messages).replace(b'\r\n', b'\n').replace(b'\n', b'\r\n')
    open(os.path.join(d, name), 'wb').write(data)
    lines = ['# Golden case: ' + case + ': ' + DESCRIPTIONS[case],
             '# Mailbox made by tests/data/mime/make_mailboxes.py (sources in its SOURCES.md).']
    lines += ['option ' + o for o in options.split('\n') if o] + ['option readonly=0']
    open(os.path.join(root, case, 'case.txt'), 'w').write('\n'.join(lines) + '\n')

def write_sources(d, parts, texts):
    if os.path.isdir(d):
        for old in os.listdir(d):
            os.remove(os.path.join(d, old))
    os.makedirs(d, exist_ok=True)
    for i, part in enumerate(parts):
        open(os.path.join(d, 'saved-%02d.bin' % (i + 1)), 'wb').write(part)
    for i, t in enumerate(texts):
        open(os.path.join(d, 'text-%02d.txt' % (i + 1)), 'wb').write(t.encode('utf-8'))

mime = [b'MIME-Version: 1.0']

# Charsets, transfer encodings and encoded subjects, in text output.
charsets = [
    message(1, [b'From: =?utf-8?B?Sm9zw6kgUMOpcmV6?= <jose@example.org>',
                b'Subject: =?utf-8?Q?March=C3=A9s_et_p=C3=A9dagogues?=', b'Date: Tue, 5 Mar 1996 10:20:01 +0000'] + mime +
            [b'Content-Type: text/plain; charset=utf-8', b'Content-Transfer-Encoding: quoted-printable'],
            open(os.path.join(src, 'wikipedia.qp'), 'rb').read()),
    message(2, [b'From: Doug Sauder <doug@example.com>',
                b'Subject: =?iso-8859-1?Q?Die_Hasen_und_die_Fr=F6sche?=', b'Date: Tue, 5 Mar 1996 10:20:02 +0000'] + mime +
            [b'Content-Type: text/plain; charset=iso-8859-1', b'Content-Transfer-Encoding: 8bit'],
            'Die Hasen und die Frösche: ein Märchen über Mut.\n'.encode('latin-1')),
    message(3, [b'From: =?windows-1252?Q?Jean_de_La_Fontaine?= <jean@example.fr>',
                b'Subject: =?windows-1252?Q?Fable_=96_=AB_cp1252_=BB?=', b'Date: Tue, 5 Mar 1996 10:20:03 +0000'] + mime +
            [b'Content-Type: text/plain; charset=windows-1252', b'Content-Transfer-Encoding: quoted-printable'],
            quopri.encodestring(text('french-fable.cp1252.txt'))),
    message(4, [b'From: =?ISO-2022-JP?B?' + base64.b64encode('山田'.encode('iso2022_jp')) + b'?= <yamada@example.jp>',
                b'Subject: =?ISO-2022-JP?B?' + base64.b64encode('日本語'.encode('iso2022_jp')) + b'?= ISO-2022-JP', b'Date: Tue, 5 Mar 1996 10:20:04 +0000'] + mime +
            [b'Content-Type: text/plain; charset=ISO-2022-JP', b'Content-Transfer-Encoding: 7bit'],
            text('japanese.iso-2022-jp.txt')),
    message(5, [b'From: =?koi8-r?B?' + base64.b64encode('Иван'.encode('koi8_r')) + b'?= <ivan@example.ru>',
                b'Subject: =?koi8-r?B?' + base64.b64encode('Привет'.encode('koi8_r')) + b'?= KOI8-R', b'Date: Tue, 5 Mar 1996 10:20:05 +0000'] + mime +
            [b'Content-Type: text/plain; charset=koi8-r', b'Content-Transfer-Encoding: base64'],
            b64(text('cyrillic.koi8-r.txt'))),
    message(6, [b'From: Someone <someone@example.org>',
                b'Subject: Unknown charset', b'Date: Tue, 5 Mar 1996 10:20:06 +0000'] + mime +
            [b'Content-Type: text/plain; charset=x-no-such-charset', b'Content-Transfer-Encoding: 8bit'],
            b'Bytes \x93quoted\x94 and \xe9t\xe9 \x81 kept.\n'),
]
# Decoded here by Python's own codecs; the unknown charset's bytes as the
# Windows-1252 they were written in (up to its one byte that charset lacks).
charset_texts = [
    'José Pérez', 'Marchés et pédagogues',
    quopri.decodestring(open(os.path.join(src, 'wikipedia.qp'), 'rb').read()).decode('utf-8'),
    'Die Hasen und die Frösche: ein Märchen über Mut.\n',
    'Jean de La Fontaine', 'Fable – « cp1252 »', text('french-fable.cp1252.txt').decode('cp1252'),
    '山田', '日本語 ISO-2022-JP', text('japanese.iso-2022-jp.txt').decode('iso2022_jp'),
    'Иван', 'Привет KOI8-R', text('cyrillic.koi8-r.txt').decode('koi8_r'),
    'Bytes “quoted” and été ',
]
write('mime-charsets', 'charsets.mbx', charsets, 'decodemime=1\nstattext=Everything\nkeepcc=1\n',
      [], charset_texts)

# Structure, in HTML with threading: alternative, HTML only, related,
# a forwarded message with a file, and a reply found by its decoded subject.
png = base64.b64decode(b'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==')
html_only = (b'<html><head><title>ignored</title><style>p {color: red}</style>'
             b'<script>alert("x")</script></head><body><h1>Caf&eacute; news</h1>'
             b'<p>Read <a href="https://example.org/news?a=1&amp;b=2">the news</a> and '
             b'<a href="https://example.org/">https://example.org/</a>.</p>'
             b'<p>Line one<br>line two &lt;b&gt;not bold&lt;/b&gt;</p>'
             b'<pre>  keep\n    spacing</pre><!-- comment --><ul><li>first</li><li>second</li></ul>'
             b'</body></html>\n')
structure = [
    message(1, [b'From: =?utf-8?Q?Ren=C3=A9e?= <renee@example.org>', b'Subject: =?utf-8?B?TWVldGluZyDigJQgbm90ZXM=?=',
                b'Date: Tue, 5 Mar 1996 10:21:01 +0000'] + mime +
            [b'Content-Type: multipart/alternative; boundary="alt"'],
            b'--alt\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n'
            b'The plain part =E2=80=94 with a soft=\n break and a link http://example.org/a.\n'
            b'--alt\nContent-Type: text/html; charset=utf-8\n\n<p>The <b>HTML</b> part</p>\n--alt--\n'),
    message(2, [b'From: News <news@example.org>', b'Subject: HTML only',
                b'Date: Tue, 5 Mar 1996 10:21:02 +0000'] + mime +
            [b'Content-Type: text/html; charset=iso-8859-1', b'Content-Transfer-Encoding: base64'],
            b64(html_only)),
    message(3, [b'From: Pictures <pics@example.org>', b'Subject: Related picture',
                b'Date: Tue, 5 Mar 1996 10:21:03 +0000'] + mime +
            [b'Content-Type: multipart/related; boundary="rel"'],
            b'--rel\nContent-Type: text/html; charset=utf-8\n\n<p>See the dot: <img src="cid:dot" alt="[dot]"></p>\n'
            b'--rel\nContent-Type: image/png\nContent-ID: <dot>\nContent-Disposition: inline; filename="dot.png"\n'
            b'Content-Transfer-Encoding: base64\n\n' + b64(png) + b'--rel--\n'),
    message(4, [b'From: Forwarder <fwd@example.org>', b'Subject: Fwd: the report',
                b'Date: Tue, 5 Mar 1996 10:21:04 +0000'] + mime +
            [b'Content-Type: multipart/mixed; boundary="out"'],
            b'--out\nContent-Type: text/plain\n\nForwarding this.\n'
            b'--out\nContent-Type: message/rfc822\n\n'
            b'From: =?utf-8?Q?Bj=C3=B6rn?= <bjorn@example.se>\nDate: Mon, 4 Mar 1996 09:00:00 +0000\n'
            b'Subject: =?utf-8?Q?The_r=C3=A9port?=\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary="in"\n\n'
            b'--in\nContent-Type: text/plain; charset=utf-8\n\nHere is the r\xc3\xa9port & the <figures>.\n'
            b'--in\nContent-Type: application/pdf\nContent-Disposition: attachment; filename="report 1996#1.pdf"\n'
            b'Content-Transfer-Encoding: base64\n\n' + b64(b'%PDF-1.0 tiny\n') + b'--in--\n'
            b'--out--\n'),
    message(5, [b'From: =?utf-8?Q?Bj=C3=B6rn?= <bjorn@example.se>', b'Subject: =?utf-8?Q?Re=3A_Meeting_=E2=80=94_notes?=',
                b'Date: Tue, 5 Mar 1996 10:21:05 +0000'] + mime +
            [b'Content-Type: text/plain; charset=utf-8'],
            b'A reply to the meeting notes.\n'),
]
# In HTML output: only texts that no markup or link changes.
structure_texts = ['Renée', 'Meeting — notes', 'The plain part — with a soft break and a link ',
                   'Café news', 'Björn', 'The réport', 'Here is the réport ',
                   'A reply to the meeting notes.']
write('mime-structure-html', 'structure.mbx', structure,
      'decodemime=1\naddhtml=1\nextetext=htm\nthread=1\nstattext=Everything\n',
      [png, b'%PDF-1.0 tiny\n'], structure_texts)

# Attachments with hostile names, and a subject too long for a file name.
hostile_names = [
    b'filename="../x"',
    b'filename="/etc/passwd"',
    b'filename*=utf-8\'\'invoice%E2%80%AEtxt.exe',
    b'filename="' + b'a' * 300 + b'.txt"',
    b'filename="dup.txt"',
    b'filename="dup.txt"',
    b'filename="."',
    b'filename=".."',
    b'filename="..\\\\..\\\\win.ini"',
    b'filename*=utf-8\'\'%E2%82%AC%20price.txt',
    b'filename="tab\there.txt"',
]
body = b'--h\nContent-Type: text/plain\n\nSee the files.\n'
for i, name in enumerate(hostile_names):
    body += (b'--h\nContent-Type: application/octet-stream\nContent-Disposition: attachment; ' + name +
             b'\nContent-Transfer-Encoding: base64\n\n' + b64(b'part %d\n' % (i + 1)))
body += b'--h--\n'
long_subject = ('Ünïcödé ' * 40).strip()
hostile = [
    message(1, [b'From: Mallory <mallory@example.org>', b'Subject: Hostile names',
                b'Date: Tue, 5 Mar 1996 10:22:01 +0000'] + mime +
            [b'Content-Type: multipart/mixed; boundary="h"'], body),
    message(2, [b'From: =?utf-8?Q?Long_=C3=9C?= <long@example.org>',
                b'Subject: =?utf-8?B?' + base64.b64encode(long_subject.encode()) + b'?=',
                b'Date: Tue, 5 Mar 1996 10:22:02 +0000'] + mime +
            [b'Content-Type: multipart/mixed; boundary="l"'],
            b'--l\nContent-Type: text/plain\n\nLong subject.\n--l\nContent-Type: image/gif\n'
            b'Content-Disposition: attachment\nContent-Transfer-Encoding: base64\n\n' + b64(b'GIF89a') + b'--l--\n'),
]
write('mime-hostile-names', 'hostile.mbx', hostile, 'decodemime=1\ntrun=255\nstattext=Everything\n',
      [b'part %d\n' % (i + 1) for i in range(len(hostile_names))] + [b'GIF89a'],
      ['See the files.', 'Long subject.', 'Long Ü'])

# Malformed MIME: decoded as far as it goes, the rest as it stood.
malformed = [
    message(1, [b'From: A <a@example.org>', b'Subject: Missing closing boundary',
                b'Date: Tue, 5 Mar 1996 10:23:01 +0000'] + mime +
            [b'Content-Type: multipart/mixed; boundary="b"'],
            b'--b\nContent-Type: text/plain\n\nFirst part.\n--b\nContent-Type: text/plain\n\nSecond part, never closed.\n'),
    message(2, [b'From: B <b@example.org>', b'Subject: Broken base64',
                b'Date: Tue, 5 Mar 1996 10:23:02 +0000'] + mime +
            [b'Content-Type: text/plain; charset=utf-8', b'Content-Transfer-Encoding: base64'],
            b64(b'Decoded as far as it goes.\n') + b'this line is no base64 ***\nnor this one\n'),
    message(3, [b'From: C <c@example.org>', b'Subject: =?x-bogus?Q?Bad_charset_name?=',
                b'Date: Tue, 5 Mar 1996 10:23:03 +0000'] + mime +
            [b'Content-Type: text/plain; charset="bogus charset"'],
            b'Caf\xe9 in a charset nobody knows.\n'),
    message(4, [b'From: D <d@example.org>', b'Subject: Multipart without boundary',
                b'Date: Tue, 5 Mar 1996 10:23:04 +0000'] + mime +
            [b'Content-Type: multipart/mixed'],
            b'--x\nContent-Type: text/plain\n\nText of a multipart that names no boundary.\n--x--\n'),
]
write('mime-malformed', 'malformed.mbx', malformed, 'decodemime=1\nstattext=Everything\n',
      [], ['First part.', 'Second part, never closed.', 'Decoded as far as it goes.',
           'Café in a charset nobody knows.', 'Text of a multipart that names no boundary.'])
