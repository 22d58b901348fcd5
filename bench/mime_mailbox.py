#!/usr/bin/env python3
"""Writes a seeded MIME-heavy mailbox for the decoding benchmark.

    mime_mailbox.py SIZE_MB OUT [--seed N] [--largest-mb M] [--archive]

Messages of today's mail, CR LF lines, separator lines with an address:
quoted-printable and base64 text in several charsets, encoded subjects and
senders, multipart/alternative with HTML, HTML only, attachments of 20 KB to
2 MB in base64, forwarded messages; the last message carries one photo-sized
attachment (--largest-mb, 20 by default), so peak memory shows the largest
message. The same arguments always give the same bytes.

With --archive the mix is that of a mailing list's archive: mostly short
plain-text posts (quoted-printable, Latin-1, replies), then plain + HTML
alternatives, pasted screenshots (the HTML alternative with its inline
image beside the plain one), attachments, delivery reports, uuencoded
files in the text and forwarded messages.

    mime_mailbox.py --list MESSAGES OUT [--seed N]

writes a list archive as a list server keeps it (LF lines, attachments
already taken out): MESSAGES posts in threads, two in three of them replies
with In-Reply-To and References ("Re: [users] ..."), a few replies that lost
their References, dates in several zones, now and then an HTML alternative.
"""
import base64, quopri, random, sys

args = sys.argv[1:]
if args[0] == '--list':
    import list_archive
    list_archive.write(int(args[1]), args[2],
                       int(args[args.index('--seed') + 1]) if '--seed' in args else 1)
    sys.exit(0)
size = int(float(args[0]) * 1024 * 1024)
out = args[1]
seed = int(args[args.index('--seed') + 1]) if '--seed' in args else 1
largest = int(args[args.index('--largest-mb') + 1]) if '--largest-mb' in args else 20
archive = '--archive' in args
rnd = random.Random(seed)

WORDS = ('mail archive message über café naïve 日本 привет ünïcode résumé lorem ipsum dolor sit '
         'amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et dolore '
         'magna aliqua http://example.org/page www.example.com').split()
NAMES = ['Ann Smith', 'José Pérez', 'Jürgen Groß', 'Иван Петров', '山田 太郎', 'Renée Martin']

def words(n):
    return ' '.join(rnd.choice(WORDS) for _ in range(n))

def paragraph_text(lines):
    return '\n'.join(words(rnd.randint(6, 12)) for _ in range(lines)) + '\n'

def encoded_word(text):
    return '=?utf-8?B?' + base64.b64encode(text.encode()).decode() + '?='

def header(n, subject, sender, ctype, extra=()):
    day = 1 + n % 28
    lines = [f'From user{n % 97}@example.org Tue Mar {day:2d} 10:{n % 60:02d}:00 2016',
             f'From: {encoded_word(sender)} <user{n % 97}@example.org>',
             'To: list@example.org',
             f'Subject: {encoded_word(subject)}',
             f'Date: Tue, {day} Mar 2016 10:{n % 60:02d}:00 +0000',
             f'Message-ID: <{n}@example.org>', 'MIME-Version: 1.0', 'Content-Type: ' + ctype]
    return '\n'.join(list(lines) + list(extra)) + '\n\n'

def b64(data):
    return base64.encodebytes(data).decode()

def qp(text):
    return quopri.encodestring(text.encode()).decode()

def attachment(boundary, name, data, ctype='application/octet-stream'):
    return (f'--{boundary}\nContent-Type: {ctype}\n'
            f'Content-Disposition: attachment; filename="{name}"\n'
            f'Content-Transfer-Encoding: base64\n\n' + b64(data))

def message(n):
    kind = n % 6
    subject = ('Re: ' if n % 3 == 0 else '') + words(4)
    sender = rnd.choice(NAMES)
    text = paragraph_text(rnd.randint(5, 40))
    if kind == 0:
        return header(n, subject, sender, 'text/plain; charset=utf-8',
                      ['Content-Transfer-Encoding: quoted-printable']) + qp(text)
    if kind == 1:
        return header(n, subject, sender, 'text/plain; charset=iso-8859-1',
                      ['Content-Transfer-Encoding: base64']) + b64(text.encode('latin-1', 'replace'))
    if kind == 2:
        html = '<html><body>' + ''.join(f'<p>{line} <a href="http://example.org/{i}">link</a></p>'
                                        for i, line in enumerate(text.splitlines())) + '</body></html>\n'
        return header(n, subject, sender, 'multipart/alternative; boundary="a"') + (
            '--a\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n'
            + qp(text) + '--a\nContent-Type: text/html; charset=utf-8\n\n' + html + '--a--\n')
    if kind == 3:
        html = '<html><body>' + ''.join(f'<div>{line}</div>' for line in text.splitlines()) + '</body></html>\n'
        return header(n, subject, sender, 'text/html; charset=utf-8',
                      ['Content-Transfer-Encoding: base64']) + b64(html.encode())
    if kind == 4:
        data = rnd.randbytes(rnd.choice([20, 80, 300, 2000]) * 1024)
        return header(n, subject, sender, 'multipart/mixed; boundary="m"') + (
            '--m\nContent-Type: text/plain; charset=utf-8\n\n' + text +
            attachment('m', f'file {n}.bin', data) + '--m--\n')
    inner = header(n, 'Fwd inner ' + words(3), sender, 'multipart/mixed; boundary="i"').split('\n', 1)[1]
    return header(n, 'Fwd: ' + subject, sender, 'multipart/mixed; boundary="o"') + (
        '--o\nContent-Type: text/plain\n\nForwarded.\n--o\nContent-Type: message/rfc822\n\n' + inner +
        '--i\nContent-Type: text/plain; charset=utf-8\n\n' + text +
        attachment('i', f'scan {n}.pdf', rnd.randbytes(40 * 1024), 'application/pdf') + '--i--\n--o--\n')

def uuencoded(name, data):
    import binascii
    lines = ''.join(binascii.b2a_uu(data[i:i + 45]).decode() for i in range(0, len(data), 45))
    return f'begin 644 {name}\n{lines}`\nend\n'

def archive_message(n):
    """A post of a list archive: the kinds weighted as such archives hold them."""
    pick = rnd.random()
    subject = ('Re: ' if n % 2 == 0 else '') + words(5)
    sender = rnd.choice(NAMES)
    text = paragraph_text(rnd.randint(4, 30))
    if pick < 0.45:
        return header(n, subject, sender, 'text/plain; charset=utf-8',
                      ['Content-Transfer-Encoding: 8bit']) + '> ' + words(10) + '\n\n' + text
    if pick < 0.55:
        return header(n, subject, sender, 'text/plain; charset=utf-8',
                      ['Content-Transfer-Encoding: quoted-printable']) + qp(text)
    if pick < 0.70:
        html = '<html><body>' + ''.join(f'<p>{line}</p>' for line in text.splitlines()) + '</body></html>\n'
        return header(n, subject, sender, 'multipart/alternative; boundary="a"') + (
            '--a\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n'
            + qp(text) + '--a\nContent-Type: text/html; charset=utf-8\n\n' + html + '--a--\n')
    if pick < 0.80:
        html = '<html><body>' + ''.join(f'<p>{line}</p>' for line in text.splitlines()) + \
            '<img src="cid:shot"></body></html>\n'
        shot = rnd.randbytes(rnd.choice([20, 40, 120]) * 1024)
        return header(n, subject, sender, 'multipart/alternative; boundary="a"') + (
            '--a\nContent-Type: text/plain; charset=utf-8\n\n' + text +
            '--a\nContent-Type: multipart/related; boundary="r"\n\n'
            '--r\nContent-Type: text/html; charset=utf-8\n\n' + html +
            '--r\nContent-Type: image/png; name="shot.png"\nContent-ID: <shot>\n'
            'Content-Transfer-Encoding: base64\n\n' + b64(shot) + '--r--\n--a--\n')
    if pick < 0.87:
        data = rnd.randbytes(rnd.choice([20, 60, 300]) * 1024)
        return header(n, subject, sender, 'multipart/mixed; boundary="m"') + (
            '--m\nContent-Type: text/plain; charset=utf-8\n\n' + text +
            attachment('m', f'minutes {n}.pdf', data, 'application/pdf') + '--m--\n')
    if pick < 0.91:
        return header(n, 'Undeliverable: ' + subject, 'Mail Delivery System',
                      'multipart/report; report-type=delivery-status; boundary="d"') + (
            '--d\nContent-Type: text/plain\n\nYour message could not be delivered.\n'
            '--d\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; mx.example.org\n\n'
            f'Final-Recipient: rfc822; user{n}@example.net\nAction: failed\nStatus: 5.1.1\n'
            '--d\nContent-Type: message/rfc822\n\nFrom: list@example.org\nSubject: ' + subject +
            '\n\n' + text + '--d--\n')
    if pick < 0.94:
        return header(n, subject, sender, 'text/plain; charset=us-ascii') + (
            'The patch, uuencoded:\n\n' + uuencoded(f'patch{n}.gz', rnd.randbytes(20 * 1024)) + '\n' + text)
    return message(n - n % 6 + 5)  # a forwarded message with its file

with open(out, 'wb') as f:
    written, n = 0, 1
    last = header(0, 'Holiday photo', 'Ann Smith', 'multipart/mixed; boundary="p"') + (
        '--p\nContent-Type: text/plain\n\nThe photo.\n' +
        attachment('p', 'photo.jpg', rnd.randbytes(largest * 1024 * 1024), 'image/jpeg') + '--p--\n')
    last_bytes = last.replace('\n', '\r\n').encode() + b'\r\n'
    while written + len(last_bytes) < size:
        data = (archive_message(n) if archive else message(n)).replace('\n', '\r\n').encode() + b'\r\n'
        f.write(data)
        written += len(data)
        n += 1
    f.write(last_bytes)
