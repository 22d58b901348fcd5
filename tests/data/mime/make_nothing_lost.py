#!/usr/bin/env python3
"""Builds the mailbox of the golden case mime-nothing-lost.

Run from the repository root:  tests/data/mime/make_nothing_lost.py
Each message shows one way decoded mail could lose content or read a name
wrong; the texts are written for the test. LF line ends, Unix separators.
Beside it, in sources/, go what this script knows the output must hold:
saved-NN.bin, the bytes of every part to be saved, and text-NN.txt, decoded
texts (bodies, subjects, senders, report fields) that must stand in the
message files.
"""
import base64, binascii, os

root = os.path.join(os.path.dirname(__file__), '..', 'golden', 'mime-nothing-lost')
png = base64.b64decode(b'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==')


def sep(n):
    return b'From sender%d@example.org Tue Mar  5 10:20:%02d 1996\n' % (n, n)


def date(n):
    return b'Date: Tue, 5 Mar 1996 10:20:%02d +0000\n' % n


def uu(data, name):
    lines = b''.join(binascii.b2a_uu(data[i:i + 45]) for i in range(0, len(data), 45))
    return b'begin 644 ' + name + b'\n' + lines + b'`\nend\n'


def b64word(charset, text):
    return b'=?' + charset + b'?B?' + base64.b64encode(text) + b'?='


notes = b'Notes of the meeting, kept as a file.\n' * 3
messages = [
    # The plain alternative is shown; the HTML alternative's image is saved.
    sep(1) + b'From: Ann <ann@example.org>\nSubject: Screenshot in the other alternative\n' + date(1) +
    b'MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary="alt"\n\n'
    b'--alt\nContent-Type: text/plain; charset=us-ascii\n\nSee the screenshot.\n'
    b'--alt\nContent-Type: multipart/related; boundary="rel"\n\n'
    b'--rel\nContent-Type: text/html; charset=us-ascii\n\n<p>See the screenshot.</p><img src="cid:shot">\n'
    b'--rel\nContent-Type: image/png; name="shot.png"\nContent-ID: <shot>\nContent-Transfer-Encoding: base64\n\n'
    + base64.encodebytes(png) + b'--rel--\n--alt--\n',
    # A part in the uuencode transfer encoding.
    sep(2) + b'From: Bob <bob@example.org>\nSubject: Uuencoded part\n' + date(2) +
    b'MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary="mix"\n\n'
    b'--mix\nContent-Type: text/plain\n\nThe notes are attached.\n'
    b'--mix\nContent-Type: application/octet-stream; name="notes.txt"\nContent-Transfer-Encoding: x-uuencode\n\n'
    + uu(notes, b'notes.txt') + b'--mix--\n',
    # A uuencoded block in the text of a mail without MIME.
    sep(3) + b'From: Carl <carl@example.org>\nSubject: Uuencoded in the text\n' + date(3) +
    b'\nHere is the file:\n\n' + uu(notes, b'minutes.txt') + b'\nRegards, Carl\n',
    # No header at all.
    sep(4) + b'This message has no header at all.\n\nIts second paragraph.\n',
    # A header without the empty line after it.
    sep(5) + b'From: Dora <dora@example.org>\nSubject: No empty line\n' + date(5) +
    b'The text begins right after the header.\nAnd goes on.\n',
    # "Content-Type: text" without a subtype.
    sep(6) + b'From: Eve <eve@example.org>\nSubject: Type without subtype\n' + date(6) +
    b'MIME-Version: 1.0\nContent-Type: text\n\nPlain text all the same.\n',
    # A delivery report: readable part, status fields, returned message.
    sep(7) + b'From: Mail Delivery System <MAILER-DAEMON@example.org>\nSubject: Undeliverable: Lunch\n' + date(7) +
    b'MIME-Version: 1.0\nContent-Type: multipart/report; report-type=delivery-status; boundary="rep"\n\n'
    b'--rep\nContent-Type: text/plain\n\nYour message to frank@example.net could not be delivered.\n'
    b'--rep\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; mx.example.org\n\n'
    b'Final-Recipient: rfc822; frank@example.net\nAction: failed\nStatus: 5.1.1\n'
    b'--rep\nContent-Type: message/rfc822\n\nFrom: Ann <ann@example.org>\nSubject: Lunch\n'
    b'Date: Tue, 5 Mar 1996 09:00:00 +0000\n\nShall we meet at noon?\n--rep--\n',
    # Adjacent base64 words, the first one padded.
    sep(8) + b'From: ' + b64word(b'utf-8', b'My') + b' ' + b64word(b'utf-8', b'Survey') +
    b' <survey@example.org>\nSubject: ' + b64word(b'utf-8', b'MySurvey') + b'\n ' +
    b64word(b'utf-8', b'.com: You have a survey waiting!') + b' 91123105\n' + date(8) + b'\nA survey.\n',
    # Charset labels iconv does not know, in headers and body.
    sep(9) + b'From: ' + b64word(b'ks_c_5601-1987', '김철수'.encode('cp949')) + b' <kim@example.kr>\n'
    b'Subject: ' + b64word(b'eucgb2312_cn', '邮件列表'.encode('gbk')) + b'\n' + date(9) +
    b'MIME-Version: 1.0\nContent-Type: text/plain; charset=x-sjis\n\n' + '日本語のテキスト\n'.encode('cp932'),
    sep(10) + b'From: Gus <gus@example.org>\nSubject: Misspelt UTF-8\n' + date(10) +
    b'MIME-Version: 1.0\nContent-Type: text/plain; charset=uft-8\n\n' + 'Grüße aus Köln\n'.encode(),
    # Undeclared 8-bit header in the text's charset.
    sep(11) + b'From: ' + '王小明'.encode('big5') + b' <wang@example.tw>\nSubject: ' + '會議通知'.encode('big5') +
    b'\n' + date(11) + b'MIME-Version: 1.0\nContent-Type: text/plain; charset=big5\n\n' +
    '明天開會。\n'.encode('big5'),
    # Two subjects, doubled and leading blanks.
    sep(12) + b'From:   Hal   Smith  <hal@example.org>\nSubject:   Re:  ' + b64word(b'utf-8', '回复:'.encode()) +
    b'  plans\nSubject: The second subject\n' + date(12) + b'\nFirst subject wins.\n',
    # A broken folded field among the fields: the header goes on after it.
    sep(14) + b'From: Jo <jo@example.org>\nTo: ann@example.org,\nbob@example.org\nSubject: Stray line in the header\n' +
    date(14) + b'\nOnly this is text.\n',
    # One invalid byte in a UTF-8 text.
    sep(15) + b'From: Ida <ida@example.org>\nSubject: One bad byte\n' + date(15) +
    b'MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n' +
    'Grüße '.encode() + b'\xff' + ' 日本語\n'.encode(),
]
# What the output must hold, known here whatever the program makes of it.
parts = [png, notes, notes]
texts = ['See the screenshot.', 'Here is the file:', 'Regards, Carl',
         'This message has no header at all.', 'Its second paragraph.',
         'The text begins right after the header.\nAnd goes on.', 'Plain text all the same.',
         'Your message to frank@example.net could not be delivered.',
         'Final-Recipient: rfc822; frank@example.net\nAction: failed\nStatus: 5.1.1',
         'Subject: Lunch\n\nShall we meet at noon?',
         'Subject: MySurvey.com: You have a survey waiting! 91123105', 'From: MySurvey <',
         'From: 김철수 <', 'Subject: 邮件列表', '日本語のテキスト', 'Grüße aus Köln',
         'From: 王小明 <', 'Subject: 會議通知', '明天開會。', 'From: Hal Smith <',
         'Subject: Re: 回复: plans', 'Subject: Stray line in the header\n', 'Only this is text.',
         'Grüße \u00ff 日本語']
sources = os.path.join(root, 'sources')
if os.path.isdir(sources):
    for old in os.listdir(sources):
        os.remove(os.path.join(sources, old))
os.makedirs(sources, exist_ok=True)
for i, part in enumerate(parts):
    open(os.path.join(sources, 'saved-%02d.bin' % (i + 1)), 'wb').write(part)
for i, t in enumerate(texts):
    open(os.path.join(sources, 'text-%02d.txt' % (i + 1)), 'wb').write(t.encode('utf-8'))
os.makedirs(os.path.join(root, 'input'), exist_ok=True)
open(os.path.join(root, 'input', 'lost.mbx'), 'wb').write(b''.join(messages))
